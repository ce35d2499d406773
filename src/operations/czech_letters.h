// The Czech letter table shared by the operations and the tests' reference.

#pragma once

#include <array>
#include <string_view>

namespace cistic {

struct CzechLetter
{
    std::string_view pattern; // precomposed letter, two bytes of UTF-8
    char replacement;
};

// Small letters first, then capitals; ó and Ó are deliberately not here.
inline constexpr std::array<CzechLetter, 28> kCzechLetters{{
    {"ě", 'e'}, {"š", 's'}, {"č", 'c'}, {"ř", 'r'}, {"ž", 'z'}, {"ý", 'y'}, {"á", 'a'},
    {"í", 'i'}, {"é", 'e'}, {"ú", 'u'}, {"ů", 'u'}, {"ň", 'n'}, {"ť", 't'}, {"ď", 'd'},
    {"Ě", 'E'}, {"Š", 'S'}, {"Č", 'C'}, {"Ř", 'R'}, {"Ž", 'Z'}, {"Ý", 'Y'}, {"Á", 'A'},
    {"Í", 'I'}, {"É", 'E'}, {"Ú", 'U'}, {"Ů", 'U'}, {"Ň", 'N'}, {"Ť", 'T'}, {"Ď", 'D'},
}};

// Every pattern starts with one of these three lead bytes (U+00C0..U+017F).
inline constexpr unsigned char kFirstLead = 0xC3;
inline constexpr unsigned char kLastLead = 0xC5;

} // namespace cistic
