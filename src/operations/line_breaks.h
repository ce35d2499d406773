// SPDX-License-Identifier: MIT
// What ends a line, byte by byte, for every filter and loop: LF, CR LF, CR, U+2028 LINE
// SEPARATOR (E2 80 A8) and U+2029 PARAGRAPH SEPARATOR (E2 80 A9). A stream cut just after a
// CR, E2 or E2 80 leaves the line end undecided until the next bytes come.

#pragma once

#include <cstddef>

namespace cistic::detail {

inline constexpr unsigned char kLf = '\n';
inline constexpr unsigned char kCr = '\r';
inline constexpr unsigned char kSeparatorLead = 0xE2;
inline constexpr unsigned char kSeparatorSecond = 0x80;
// The third byte is A8 or A9, which differ only in the lowest bit.
inline constexpr unsigned char kSeparatorThirdMask = 0xFE;
inline constexpr unsigned char kSeparatorThird = 0xA8;

// Whether a line break can start with `byte` (the vector loops look for these three).
constexpr bool canStartLineBreak(unsigned char byte)
{
    return byte == kLf || byte == kCr || byte == kSeparatorLead;
}

// Whether p[0..3) is U+2028 or U+2029.
constexpr bool isSeparator(const unsigned char *p)
{
    return p[0] == kSeparatorLead && p[1] == kSeparatorSecond
        && (p[2] & kSeparatorThirdMask) == kSeparatorThird;
}

inline constexpr std::ptrdiff_t kUndecided = -1;

// The length of the line break at p (< end), 0 where none starts there, or kUndecided where
// only bytes after `end` can tell; `last`: none come.
constexpr std::ptrdiff_t lineBreakLength(const unsigned char *p, const unsigned char *end,
                                         bool last)
{
    const unsigned char byte = *p;
    if (byte == kLf)
        return 1;
    if (byte == kCr) {
        if (end - p >= 2)
            return p[1] == kLf ? 2 : 1;
        return last ? 1 : kUndecided;
    }
    if (byte != kSeparatorLead)
        return 0;
    if (end - p >= 3)
        return isSeparator(p) ? 3 : 0;
    if (last || (end - p == 2 && p[1] != kSeparatorSecond))
        return 0;
    return kUndecided;
}

// How many of the last bytes of in[0..count) may begin a separator that the next bytes
// decide: E2, or E2 80. (A CR is left to the caller: TextFilter ends its line at once.)
constexpr std::size_t undecidedSeparatorTail(const unsigned char *in, std::size_t count)
{
    if (count >= 2 && in[count - 2] == kSeparatorLead && in[count - 1] == kSeparatorSecond)
        return 2;
    return count >= 1 && in[count - 1] == kSeparatorLead ? 1 : 0;
}

} // namespace cistic::detail
