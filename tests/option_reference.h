// SPDX-License-Identifier: MIT
// Whole-text models of join's and strip's options, built on the line list, to check the
// streaming filters against. Which code points are letters and marks is the library's own
// table (unicode_letters.h, checked against its generator); the limits that keep the
// filter's memory bounded are its own constants.

#pragma once

#include "option_filters.h"
#include "reference.h"
#include "unicode_letters.h"

#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

struct CodePoint
{
    char32_t value; // kInvalid for a byte that is no character
    std::size_t offset;
};

// The characters of `text` from the start. A character is the shortest form of a code point
// up to U+10FFFF that is no surrogate; any other byte is one kInvalid.
inline std::vector<CodePoint> codePoints(std::string_view text)
{
    std::vector<CodePoint> result;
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
        char32_t codePoint = kInvalid;
        if (whole) {
            codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                codePoint = codePoint << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (codePoint < kShortest[length] || codePoint > 0x10FFFF
                || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                codePoint = kInvalid;
        }
        result.push_back({codePoint, i});
        i += codePoint == kInvalid ? 1 : length;
    }
    return result;
}

inline bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\f' || byte == '\v';
}

inline bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// How a line ends before its last character, '-': in a word (letters, each perhaps followed by
// marks), and whether that word is in capitals only; or in a digit.
struct BeforeHyphen
{
    bool word = false;
    bool capitals = false;
    bool digit = false;
};

inline BeforeHyphen beforeHyphen(const std::vector<CodePoint> &line)
{
    BeforeHyphen result;
    const std::size_t n = line.size();
    if (n < 2)
        return result;
    if (isDigit(line[n - 2].value)) {
        result.digit = true;
        return result;
    }
    const auto skipMarks = [&](std::size_t &k) { // k: one past; false when none is left
        while (k > 0 && cistic::isMark(line[k - 1].value))
            --k;
        return k > 0;
    };
    std::size_t k = n - 1;
    if (!skipMarks(k) || !cistic::isLetter(line[k - 1].value))
        return result;
    result.word = true;
    result.capitals = true;
    while (k > 0 && cistic::isLetter(line[k - 1].value)) {
        result.capitals = result.capitals && cistic::isCapitalLetter(line[k - 1].value);
        --k;
        skipMarks(k);
    }
    return result;
}

// Whether the word at the start of `line` is in capitals only, as its first bytes tell.
inline bool capitalsWord(const std::vector<CodePoint> &line)
{
    for (const CodePoint &c : line) {
        if (c.offset >= cistic::JoinFilter::kCapitalsLookahead)
            break;
        if (cistic::isLetter(c.value)) {
            if (!cistic::isCapitalLetter(c.value))
                return false;
        } else if (!cistic::isMark(c.value)) {
            break;
        }
    }
    return true;
}

// One paragraph's lines (or the whole text's) joined, without the final LF.
inline std::string joinLines(const std::vector<std::string> &lines, bool space, bool paragraphs,
                             bool dehyphenate)
{
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const bool nextFollows = i + 1 < lines.size();
        if (dehyphenate && nextFollows) {
            if (line.ends_with("\xC2\xAD")) { // soft hyphen
                result += line.substr(0, line.size() - 2);
                continue;
            }
            const std::vector<CodePoint> own = codePoints(line);
            const std::vector<CodePoint> next = codePoints(lines[i + 1]);
            const char32_t first = next.empty() ? kInvalid : next.front().value;
            if (!own.empty() && own.back().value == '-') {
                const BeforeHyphen before = beforeHyphen(own);
                const std::string withoutHyphen = line.substr(0, line.size() - 1);
                if (before.word && (first == '-' || cistic::isLowercaseLetter(first))) {
                    result += withoutHyphen;
                    continue;
                }
                if (before.word && cistic::isCapitalLetter(first)) {
                    result += before.capitals && capitalsWord(next) ? withoutHyphen : line;
                    continue;
                }
                if (before.digit && isDigit(first)) {
                    result += line;
                    continue;
                }
            }
        }
        result += line;
        if (space && (nextFollows || !paragraphs))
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
        for (std::string line : lines) {
            // The blanks a line begins with, form feeds dropped; past the filter's bounds on
            // them (so many bytes, so many runs of one byte) the line counts as one with text.
            std::size_t blanks = 0;
            std::string kept;
            std::size_t runs = 0;
            bool withText = false;
            for (; blanks < line.size() && isBlank(line[blanks]); ++blanks) {
                const char byte = line[blanks];
                if (byte == '\f')
                    continue;
                runs += kept.empty() || kept.back() != byte ? 1 : 0;
                kept += byte;
                withText = withText || kept.size() > cistic::JoinFilter::kLongBlankStart
                    || runs > cistic::JoinFilter::kBlankRuns;
            }
            if (blanks == line.size() && !withText) {
                inParagraph = false;
                continue;
            }
            line = kept + line.substr(blanks);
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
        result += joinLines(groups[i], space, paragraphs, dehyphenate) + '\n';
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
// given, then strip line by line, each line end made `lineBreaks` (strip --decomposed
// --keep-line-ends: Keep).
inline std::string stripDecomposed(std::string_view text,
                                   cistic::LineBreaks lineBreaks = cistic::LineBreaks::ToLineFeed)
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
    return filtered(withBases, lineBreaks, true);
}

} // namespace reference
