// SPDX-License-Identifier: MIT
// Which code points are letters and which are lowercase letters, decided by the program's own
// table rather than by the locale, so that a text is joined the same way everywhere.

#pragma once

#include <cstddef>

namespace cistic {

// A code point of general category L (Lu, Ll, Lt, Lm, Lo) in Unicode 14.0.
bool isLetter(char32_t codePoint);

// A code point of general category Ll in Unicode 14.0: a, ž, ß, ł, ő, α, ж, ...
bool isLowercaseLetter(char32_t codePoint);

// Not a code point: what decodeUtf8() gives for a byte that does not start a whole sequence.
inline constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// The code point that starts at bytes[0], and its length in `length`. The lead byte says how
// many continuation bytes follow (C0..DF one, E0..EF two, F0..F7 three); when they are not all
// there, or the first byte is no lead byte, the result is kNoCodePoint with length 1. Only the
// structure is checked: an over-long form gives the code point it spells.
char32_t decodeUtf8(const unsigned char *bytes, std::size_t size, std::size_t &length);

// How many bytes the sequence starting with `lead` has by its lead byte (1 for ASCII and for
// bytes that start no sequence).
constexpr std::size_t utf8SequenceLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
}

} // namespace cistic
