// SPDX-License-Identifier: MIT
// The Czech letter table shared by the operations and the tests' reference.

#pragma once

#include <array>
#include <string_view>

namespace cistic {

// The three combining marks of the decomposed forms, two bytes of UTF-8 each.
inline constexpr std::string_view kCombiningAcute = "\u0301";
inline constexpr std::string_view kCombiningRing = "\u030A";
inline constexpr std::string_view kCombiningCaron = "\u030C";

struct CzechLetter
{
    std::string_view pattern; // precomposed letter, two bytes of UTF-8
    char replacement;
    // The letter decomposed (NFD) is `replacement` followed by this mark.
    std::string_view decomposedMark;
};

// Small letters first, then capitals; ó and Ó are deliberately not here.
inline constexpr std::array<CzechLetter, 28> kCzechLetters{{
    {"ě", 'e', kCombiningCaron}, {"š", 's', kCombiningCaron}, {"č", 'c', kCombiningCaron},
    {"ř", 'r', kCombiningCaron}, {"ž", 'z', kCombiningCaron}, {"ý", 'y', kCombiningAcute},
    {"á", 'a', kCombiningAcute}, {"í", 'i', kCombiningAcute}, {"é", 'e', kCombiningAcute},
    {"ú", 'u', kCombiningAcute}, {"ů", 'u', kCombiningRing},  {"ň", 'n', kCombiningCaron},
    {"ť", 't', kCombiningCaron}, {"ď", 'd', kCombiningCaron},
    {"Ě", 'E', kCombiningCaron}, {"Š", 'S', kCombiningCaron}, {"Č", 'C', kCombiningCaron},
    {"Ř", 'R', kCombiningCaron}, {"Ž", 'Z', kCombiningCaron}, {"Ý", 'Y', kCombiningAcute},
    {"Á", 'A', kCombiningAcute}, {"Í", 'I', kCombiningAcute}, {"É", 'E', kCombiningAcute},
    {"Ú", 'U', kCombiningAcute}, {"Ů", 'U', kCombiningRing},  {"Ň", 'N', kCombiningCaron},
    {"Ť", 'T', kCombiningCaron}, {"Ď", 'D', kCombiningCaron},
}};

// Every pattern starts with one of these three lead bytes (U+00C0..U+017F).
inline constexpr unsigned char kFirstLead = 0xC3;
inline constexpr unsigned char kLastLead = 0xC5;

// kLetterReplacement[lead - kFirstLead][second & 0x3F] is the replacement of the two-byte
// letter `lead second` (second being a continuation byte, 0x80..0xBF), or 0 where that pair is
// not in the table.
using LetterReplacementTable = std::array<std::array<char, 64>, kLastLead - kFirstLead + 1>;

inline constexpr LetterReplacementTable kLetterReplacement = [] {
    LetterReplacementTable table{};
    for (const CzechLetter &letter : kCzechLetters) {
        const auto lead = static_cast<unsigned char>(letter.pattern[0]);
        const auto second = static_cast<unsigned char>(letter.pattern[1]);
        table[lead - kFirstLead][second & 0x3F] = letter.replacement;
    }
    return table;
}();

static_assert([] {
    for (const CzechLetter &letter : kCzechLetters) {
        const auto lead = static_cast<unsigned char>(letter.pattern[0]);
        const auto second = static_cast<unsigned char>(letter.pattern[1]);
        if (letter.pattern.size() != 2 || lead < kFirstLead || lead > kLastLead
            || second < 0x80 || second > 0xBF || (letter.replacement & 0x80) != 0)
            return false;
    }
    return true;
}(), "every pattern is a lead byte C3..C5 and one continuation byte; replacements are ASCII");

// The replacement of the letter that starts with `lead` followed by `second`, or 0.
constexpr char letterReplacement(unsigned char lead, unsigned char second)
{
    const unsigned row = lead - kFirstLead;
    return row < kLetterReplacement.size() && (second & 0xC0) == 0x80
        ? kLetterReplacement[row][second & 0x3F]
        : 0;
}

} // namespace cistic
