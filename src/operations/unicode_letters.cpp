// SPDX-License-Identifier: MIT

#include "unicode_letters.h"

#include <algorithm>
#include <iterator>

namespace cistic {
namespace {

// Code points first..last; with step 2 only every other one (first, first + 2, ...).
struct CodePointRange
{
    char32_t first;
    char32_t last;
    char32_t step = 1;
};

#include "unicode_tables.inc"

template<std::size_t kSize>
bool contains(const CodePointRange (&table)[kSize], char32_t codePoint)
{
    // The first range that ends at or after the code point is the only one that can hold it.
    const auto *range = std::lower_bound(std::begin(table), std::end(table), codePoint,
                                         [](const CodePointRange &r, char32_t c) {
                                             return r.last < c;
                                         });
    return range != std::end(table) && codePoint >= range->first
        && (codePoint - range->first) % range->step == 0;
}

} // namespace

bool isLetter(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint | 0x20) - 'a' < 26;
    return contains(kLetters, codePoint);
}

bool isLowercaseLetter(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint - 'a' < 26;
    return contains(kLowercaseLetters, codePoint);
}

bool isCapitalLetter(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint - 'A' < 26;
    return contains(kCapitalLetters, codePoint);
}

bool isMark(char32_t codePoint)
{
    return codePoint >= 0x300 && contains(kMarks, codePoint);
}

} // namespace cistic
