// The root sqrt_newton takes, in every lane of a vector of floats at once
// (a GCC vector of any width), each lane bit for bit what sqrt_newton gives
// it: the same seven steps, each operation rounded on its own.
#pragma once

#include <cfloat>

// In place (by reference: a wide vector passed by value would change the
// calling convention where the caller is not built for it). The first
// step's quotient is known without dividing: the start s is x itself from 1
// up (x / x = 1) and 1 below (x / 1 = x); the lanes that answer 0 divide 1
// by 1 meanwhile, so they raise nothing. Only an infinite x has a quotient
// of its own (NaN), so a vector holding one divides for the first step too.
template <typename Lanes>
[[gnu::always_inline]] inline void sqrt_newton_in_lanes(Lanes& x) {
    constexpr int kLanes = static_cast<int>(sizeof(Lanes) / sizeof(float));
    const Lanes zero = Lanes{} + 0.0f;
    const Lanes one = Lanes{} + 1.0f;
    const Lanes half = Lanes{} + 0.5f;
    const auto positive = x > zero;  // false for NaN, as in the scalar test
    const Lanes num = positive ? x : one;
    Lanes s = x < one ? one : x;
    s = positive ? s : one;
    Lanes q = s == num ? one : num;
    const auto infinite = x > (Lanes{} + FLT_MAX);
    bool any_infinite = false;
    for (int l = 0; l < kLanes; ++l) any_infinite = any_infinite || infinite[l] != 0;
    if (any_infinite) q = num / s;
    Lanes sum = s + q;
    s = sum * half;
    for (int step = 1; step < 7; ++step) {
        q = num / s;
        sum = s + q;
        s = sum * half;
    }
    x = positive ? s : zero;
}
