// SPDX-License-Identifier: MIT
// UTF-8 as the operations read it, forwards and backwards, by one rule: a character is a
// shortest-form sequence of a code point up to U+10FFFF that is no surrogate (the well-formed
// sequences of Unicode's table 3-7). Any other byte is a byte on its own and no character:
// an over-long form, a surrogate or a code point past U+10FFFF is never taken for the character
// it would spell. The command-line tool's quoting of file names reads UTF-8 with it too.

#pragma once

#include <cstddef>

namespace cistic::utf8 {

// Not a code point: what the decoders give for a byte that does not begin (or end) a whole
// character.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

struct Character
{
    char32_t codePoint = kInvalid; // kInvalid for a byte that is no character
    std::size_t length = 1;        // its bytes; 1 for a byte that is no character
};

// The character that begins at bytes[0]; size > 0.
Character decode(const unsigned char *bytes, std::size_t size);

// The character that ends just before bytes[end], with end > 0: read backwards, it is the same
// character that decode() finds where it begins, and a byte that decode() takes alone is
// taken alone here too.
Character decodeBefore(const unsigned char *bytes, std::size_t end);

// Whether bytes[0..size) is the beginning of a character that more bytes could still complete
// (so that a stream cut there must wait for them before it decides). False for size 0.
bool isIncomplete(const unsigned char *bytes, std::size_t size);

// How many of the last bytes of bytes[0..size) are such a beginning (0 to 3).
std::size_t incompleteTail(const unsigned char *bytes, std::size_t size);

} // namespace cistic::utf8
