// SPDX-License-Identifier: MIT
// Whole-text models of join's and strip's options, built on the line list, to check the
// streaming filters against. Which code points are letters is the library's own table
// (unicode_letters.h), checked on its own in option_filters_test.cpp.

#pragma once

#include "reference.h"
#include "unicode_letters.h"

#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code points of `text` from the start; a byte that does not begin a whole sequence (its
// lead byte's count of continuation bytes) is one kInvalid.
inline std::vector<char32_t> codePoints(std::string_view text)
{
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1
            : lead < 0xC0                      ? 0
            : lead < 0xE0                      ? 2
            : lead < 0xF0                      ? 3
            : lead < 0xF8                      ? 4
                                               : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            result.push_back(kInvalid);
            ++i;
            continue;
        }
        char32_t codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            codePoint = codePoint << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        result.push_back(codePoint);
        i += length;
    }
    return result;
}

inline bool isBlankLine(const std::string &line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// One paragraph's lines (or the whole text's) joined, without the final LF.
inline std::string joinLines(const std::vector<std::string> &lines, bool space, bool dehyphenate)
{
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (dehyphenate && i + 1 < lines.size()) {
            if (line.ends_with("\xC2\xAD")) { // soft hyphen
                result += line.substr(0, line.size() - 2);
                continue;
            }
            const std::vector<char32_t> own = codePoints(line);
            const std::size_t n = own.size();
            const auto isMark = [](char32_t c) { return c >= 0x300 && c <= 0x36F; };
            const bool letterAndHyphen = n >= 2 && own[n - 1] == '-'
                && (cistic::isLetter(own[n - 2])
                    || (n >= 3 && isMark(own[n - 2]) && cistic::isLetter(own[n - 3])));
            const std::vector<char32_t> next = codePoints(lines[i + 1]);
            const char32_t first = next.empty() ? kInvalid : next.front();
            if (letterAndHyphen && (first == '-' || cistic::isLowercaseLetter(first))) {
                result += line.substr(0, line.size() - 1);
                continue;
            }
        }
        result += line;
        if (space)
            result += ' ';
    }
    return result;
}

inline std::string join(std::string_view text, bool space, bool paragraphs, bool dehyphenate)
{
    const std::vector<std::string> lines = splitLines(text);
    std::vector<std::vector<std::string>> groups;
    if (!paragraphs) {
        groups.push_back(lines);
    } else {
        bool inParagraph = false;
        for (const std::string &line : lines) {
            if (isBlankLine(line)) {
                inParagraph = false;
                continue;
            }
            if (!inParagraph)
                groups.emplace_back();
            inParagraph = true;
            groups.back().push_back(line);
        }
    }
    if (groups.empty())
        return "\n";
    std::string result;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0)
            result += '\n';
        result += joinLines(groups[i], space, dehyphenate) + '\n';
    }
    return result;
}

// The 28 letters' decomposed forms, written out apart from the library's table.
inline const std::vector<std::pair<std::string, char>> &decomposedLetters()
{
    static const std::vector<std::pair<std::string, char>> table{
        {"e\xCC\x8C", 'e'}, {"s\xCC\x8C", 's'}, {"c\xCC\x8C", 'c'}, {"r\xCC\x8C", 'r'},
        {"z\xCC\x8C", 'z'}, {"y\xCC\x81", 'y'}, {"a\xCC\x81", 'a'}, {"i\xCC\x81", 'i'},
        {"e\xCC\x81", 'e'}, {"u\xCC\x81", 'u'}, {"u\xCC\x8A", 'u'}, {"n\xCC\x8C", 'n'},
        {"t\xCC\x8C", 't'}, {"d\xCC\x8C", 'd'}, {"E\xCC\x8C", 'E'}, {"S\xCC\x8C", 'S'},
        {"C\xCC\x8C", 'C'}, {"R\xCC\x8C", 'R'}, {"Z\xCC\x8C", 'Z'}, {"Y\xCC\x81", 'Y'},
        {"A\xCC\x81", 'A'}, {"I\xCC\x81", 'I'}, {"E\xCC\x81", 'E'}, {"U\xCC\x81", 'U'},
        {"U\xCC\x8A", 'U'}, {"N\xCC\x8C", 'N'}, {"T\xCC\x8C", 'T'}, {"D\xCC\x8C", 'D'},
    };
    return table;
}

// strip --decomposed: one pass from the left replacing the decomposed letters in the text as
// given, then strip line by line.
inline std::string stripDecomposed(std::string_view text)
{
    std::string withBases;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[pattern, base] : decomposedLetters()) {
            if (text.substr(i, pattern.size()) == pattern) {
                withBases += base;
                i += pattern.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            withBases += text[i++];
    }
    std::string result;
    for (const std::string &line : splitLines(withBases))
        result += removeCzechCharacters(line) + '\n';
    return result;
}

} // namespace reference
