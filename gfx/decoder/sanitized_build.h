// Whether this build runs under AddressSanitizer: the decoder then costs
// several times more and its leak checker traces it, so the game's limits
// and the decoder's filter make room for both.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
