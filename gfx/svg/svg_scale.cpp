// Lengths, view boxes and transform lists read as bounds of size. Numbers
// are read with the grammar CSS and SVG share (a sign, digits, a point, an
// exponent) and converted without the locale; past a double's range they
// are infinite, which is what a bound wants.
#include "gfx/svg/svg_scale.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// The five characters CSS counts as white space, tested directly so that no locale has a say; a
// vertical tab is not one of them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ci(std::string_view a, std::string_view b) { return svg_equals_ci(a, b) != 0; }

// A cursor over a view of the caller's text, shared by the three parsers below. Each step tests i
// against the size before it reads, so i never passes the end and an empty view is simply done.
struct Reader {
    std::string_view s;
    size_t i;
    void skip_space() {
        while (i < s.size() && is_space(s[i])) ++i;
    }
    // Spaces, at most one comma, spaces: what stands between two numbers.
    void skip_separator() {
        skip_space();
        if (i < s.size() && s[i] == ',') {
            ++i;
            skip_space();
        }
    }
    bool done() const { return i >= s.size(); }
    // One number at i; false (i unchanged) when none starts there.
    bool number(double* out) {
        // The scan runs on k and i moves only on success, so a caller that gets false still stands
        // where the number should have begun.
        size_t k = i;
        bool negative = false;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
        const size_t digits = k;
        size_t mantissa = 0;
        while (k < s.size() && is_digit(s[k])) ++k, ++mantissa;
        if (k < s.size() && s[k] == '.') {
            ++k;
            while (k < s.size() && is_digit(s[k])) ++k, ++mantissa;
        }
        // Digits on either side of the point count, so "5." and ".5" are numbers while "-" and "."
        // are not.
        if (mantissa == 0) return false;
        bool exponent_negative = false;
        if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
            // The e belongs to the number only when a digit follows it, after a sign or not. So
            // "2e3" is 2000, while "2em" gives 2 and leaves "em" for unit() to read.
            size_t e = k + 1;
            bool neg = false;
            if (e < s.size() && (s[e] == '+' || s[e] == '-')) neg = s[e++] == '-';
            if (e < s.size() && is_digit(s[e])) {
                while (e < s.size() && is_digit(s[e])) ++e;
                exponent_negative = neg;
                k = e;
            }
        }
        double value = 0.0;
        // from_chars refuses a leading plus, so the text handed over starts after the sign, which
        // is put back below.
        const std::from_chars_result r = std::from_chars(s.data() + digits, s.data() + k, value);
        // Out of range is reported for numbers too large and too small alike, with value left as
        // it was, so the exponent's sign picks the result: 1e999 becomes infinity and 1e-999 zero.
        if (r.ec == std::errc::result_out_of_range) {
            value = exponent_negative ? 0.0 : kInfinity;
        } else if (r.ec != std::errc() || r.ptr != s.data() + k) {
            return false;
        }
        *out = negative ? -value : value;
        i = k;
        return true;
    }
    // The letters (or %) right after a number: its unit.
    std::string_view unit() {
        const size_t start = i;
        if (i < s.size() && s[i] == '%') {
            ++i;
        } else {
            while (i < s.size() && is_letter(s[i])) ++i;
        }
        return s.substr(start, i - start);
    }
};

// Pixels per unit at librsvg's 96 dots an inch.
bool user_units(std::string_view unit, double* per) {
    struct Unit {
        const char* name;
        double pixels;
    };
    // The empty name makes a bare number a pixel. Units missing here, such as % and em, fail the
    // lookup, and the callers then fall back on a bound of their own.
    static const Unit kUnits[] = {
        {"", 1.0}, {"px", 1.0}, {"in", 96.0}, {"cm", 96.0 / 2.54}, {"mm", 96.0 / 25.4}, {"pt", 96.0 / 72.0},
        {"pc", 16.0},
    };
    for (const Unit& u : kUnits) {
        if (equals_ci(unit, u.name)) {
            *per = u.pixels;
            return true;
        }
    }
    return false;
}

// An angle's unit to radians per unit; SVG's transform attribute writes
// degrees without a unit.
bool radians(std::string_view unit, double* per) {
    if (unit.empty() || equals_ci(unit, "deg")) {
        *per = kPi / 180.0;
    } else if (equals_ci(unit, "rad")) {
        *per = 1.0;
    } else if (equals_ci(unit, "grad")) {
        *per = kPi / 200.0;
    } else if (equals_ci(unit, "turn")) {
        *per = 2.0 * kPi;
    } else {
        return false;
    }
    return true;
}

// NaN becomes infinity here and in the helpers below: every comparison with NaN is false, so one
// that slipped through would pass any test against a limit.
double magnitude(double v) { return std::isnan(v) ? kInfinity : std::fabs(v); }

double distance(double x, double y) {
    const double d = std::hypot(x, y);
    return std::isnan(d) ? kInfinity : d;
}

double tangent(double angle, std::string_view unit, bool* ok) {
    double per = 0.0;
    if (!radians(unit, &per)) {
        *ok = false;
        return 0.0;
    }
    // An infinite angle has no cosine, so it is answered as unbounded before cos could turn it
    // into NaN.
    const double a = angle * per;
    if (!std::isfinite(a)) return kInfinity;
    const double c = std::cos(a);
    // A skew within a hair of a right angle stretches without bound.
    if (std::fabs(c) < 1e-12) return kInfinity;
    return magnitude(std::sin(a) / c);
}

// Zero times infinity is NaN, and so comes out as infinity: once a bound is infinite, a later
// factor of zero does not bring it back down.
double product(double a, double b) {
    const double p = a * b;
    return std::isnan(p) ? kInfinity : p;
}

// The bound of one transform function of its arguments; false when the
// function or its arguments are not ones a transform list can hold.
bool function_bound(std::string_view name, const double* arg, const std::string_view* unit, size_t n, double* out,
                    double* moved) {
    *moved = 0.0;
    auto unitless = [&]() {
        for (size_t k = 0; k < n; ++k) {
            if (!unit[k].empty()) return false;
        }
        return true;
    };
    bool ok = true;
    if (equals_ci(name, "matrix")) {
        if (n != 6 || !unitless()) return false;
        // The Frobenius norm of the linear part bounds its largest stretch.
        const double f = std::sqrt(arg[0] * arg[0] + arg[1] * arg[1] + arg[2] * arg[2] + arg[3] * arg[3]);
        *out = std::isfinite(f) ? f : kInfinity;
        *moved = distance(arg[4], arg[5]);
        return true;
    }
    if (equals_ci(name, "translate") || equals_ci(name, "translatex") || equals_ci(name, "translatey")) {
        *out = 1.0;
        // Only translate takes a second number; translatex and translatey are refused with two.
        const size_t most = equals_ci(name, "translate") ? 2 : 1;
        if (n < 1 || n > most) return false;
        double by[2] = {0.0, 0.0};
        for (size_t k = 0; k < n; ++k) {
            double per = 0.0;
            // A percentage of the box of the element moved is not followed.
            by[k] = user_units(unit[k], &per) ? magnitude(arg[k]) * per : kInfinity;
        }
        *moved = distance(by[0], by[1]);
        return true;
    }
    if (equals_ci(name, "scale")) {
        if ((n != 1 && n != 2) || !unitless()) return false;
        const double x = magnitude(arg[0]);
        const double y = n == 2 ? magnitude(arg[1]) : x;
        *out = x > y ? x : y;
        return true;
    }
    if (equals_ci(name, "scalex") || equals_ci(name, "scaley")) {
        if (n != 1 || !unitless()) return false;
        // The other axis keeps its length, so the bound cannot drop below 1: scalex(0.5) gives 1
        // and scalex(3) gives 3.
        const double s = magnitude(arg[0]);
        *out = s > 1.0 ? s : 1.0;
        return true;
    }
    // Turning stretches nothing, so the angle's size is not used; its unit is looked up only to
    // refuse one that is no angle. With a centre c the origin lands at c minus c turned, at most
    // twice the length of c away.
    if (equals_ci(name, "rotate")) {
        double per = 0.0;
        *out = 1.0;
        // About a centre: there and back.
        if (n == 3) *moved = 2.0 * distance(arg[1], arg[2]);
        return (n == 1 || n == 3) && radians(unit[0], &per);
    }
    if (equals_ci(name, "skewx") || equals_ci(name, "skewy")) {
        if (n != 1) return false;
        // As for matrix, the bound is the Frobenius norm, here of a matrix with two ones and the
        // tangent: 45 degrees gives a tangent of 1 and a bound of sqrt(3), about 1.73.
        const double t = tangent(arg[0], unit[0], &ok);
        *out = std::sqrt(2.0 + t * t);
        return ok;
    }
    if (equals_ci(name, "skew")) {
        if (n != 1 && n != 2) return false;
        const double tx = tangent(arg[0], unit[0], &ok);
        const double ty = n == 2 ? tangent(arg[1], unit[1], &ok) : 0.0;
        *out = std::sqrt(2.0 + tx * tx + ty * ty);
        return ok;
    }
    return false;
}

}  // namespace

int32_t svg_equals_ci(std::string_view a, std::string_view b) {
    // With the sizes equal, one index serves both views in the loop. Bytes outside A to Z must
    // match exactly.
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return 0;
    }
    return 1;
}

int32_t svg_parse_length(std::string_view s, SvgLength* out) {
    Reader r{s, 0};
    r.skip_space();
    double v = 0.0;
    if (!r.number(&v)) return 0;
    const std::string_view unit = r.unit();
    r.skip_space();
    // Anything left over refuses the whole value: "1 px" fails because the unit must touch its
    // number.
    if (!r.done()) return 0;
    double per = 0.0;
    SvgLength length{};
    // A percentage stays a percentage, since the viewport it refers to is not known here.
    if (unit == "%") {
        length.kind = SVG_LENGTH_PERCENT;
        length.value = magnitude(v);
    } else if (user_units(unit, &per)) {
        length.kind = SVG_LENGTH_USER;
        // The sign is dropped before the unit is applied, so "-1in" gives 96.
        length.value = product(magnitude(v), per);
    } else {
        length.kind = SVG_LENGTH_OTHER;
        length.value = kInfinity;
    }
    *out = length;
    return 1;
}

int32_t svg_parse_view_box(std::string_view s, double* x, double* y, double* width, double* height) {
    Reader r{s, 0};
    double v[4] = {};
    r.skip_space();
    for (int32_t k = 0; k < 4; ++k) {
        // The separator may be empty, as a sign or a second point also ends a number: "0-5 10 10"
        // reads as 0, -5, 10 and 10. Signs are kept and sizes are not checked, so a negative or
        // infinite width reaches the caller.
        if (k > 0) r.skip_separator();
        if (!r.number(&v[k])) return 0;
    }
    r.skip_space();
    if (!r.done()) return 0;
    *x = v[0];
    *y = v[1];
    *width = v[2];
    *height = v[3];
    return 1;
}

int32_t svg_transform_scale(std::string_view s, double* bound, double* shift) {
    Reader r{s, 0};
    size_t end = s.size();
    while (end > 0 && is_space(s[end - 1])) --end;
    r.skip_space();
    // Text of spaces alone leaves r.i past end, and testing that first keeps end - r.i from
    // wrapping around. Such text counts as the identity, like "none".
    if (r.i >= end || equals_ci(s.substr(r.i, end - r.i), "none")) {
        *bound = 1.0;
        if (shift != nullptr) *shift = 0.0;
        return 1;
    }
    // Both totals run left to right. For "scale(2) translate(3) scale(4)", total goes 2, 2, 8 and
    // moved_total 0, 6, 6: the move of 3 is doubled by the scale before it and untouched by the
    // one after. The outputs are written only once the whole list has been read.
    double total = 1.0;
    double moved_total = 0.0;
    size_t functions = 0;
    while (true) {
        r.skip_separator();
        if (r.done()) break;
        // Names are letters only, so "matrix3d" stops at the 3, finds no parenthesis and is
        // refused.
        const size_t start = r.i;
        while (!r.done() && (is_letter(s[r.i]))) ++r.i;
        const std::string_view name = s.substr(start, r.i - start);
        if (name.empty()) return 0;
        r.skip_space();
        if (r.done() || s[r.i] != '(') return 0;
        ++r.i;
        constexpr size_t kMaxArgs = 6;
        double arg[kMaxArgs] = {};
        std::string_view unit[kMaxArgs];
        size_t n = 0;
        r.skip_space();
        while (!r.done() && s[r.i] != ')') {
            if (n > 0) r.skip_separator();
            // The count is tested before arg[n] is written, so a seventh argument is refused
            // rather than stored past the array. Each pass either reads a number or returns, so
            // the loop ends.
            if (n == kMaxArgs || !r.number(&arg[n])) return 0;
            unit[n] = r.unit();
            ++n;
            r.skip_space();
        }
        // Refuses a list that ends before its closing parenthesis, and empty parentheses.
        if (r.done() || n == 0) return 0;
        ++r.i;
        double b = 0.0;
        // A move of exactly zero is left out of the sum below, because product would make infinity
        // of it under an infinite total.
        double moved = 0.0;
        if (!function_bound(name, arg, unit, n, &b, &moved)) return 0;
        // Each function's move is stretched by those before it.
        moved_total += moved == 0.0 ? 0.0 : product(total, moved);
        total = product(total, b);
        ++functions;
    }
    // Reached by text such as a lone comma, which is neither blank nor a function.
    if (functions == 0) return 0;
    *bound = total;
    if (shift != nullptr) *shift = std::isnan(moved_total) ? kInfinity : moved_total;
    return 1;
}
