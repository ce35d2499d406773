// SPDX-License-Identifier: MIT
// Deliberately naive versions of the operations, to check the fast ones against, and the one
// check of the streaming filter against them that every test program shares.

#pragma once

#include "text_filter.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reference {

// The 28 letters as raw UTF-8 bytes, in table order; written out independently of the
// library's own table so that a mistake in one is not copied into the other.
inline const std::vector<std::pair<std::string, std::string>> &czechTable()
{
    static const std::vector<std::pair<std::string, std::string>> table{
        {"\xC4\x9B", "e"}, {"\xC5\xA1", "s"}, {"\xC4\x8D", "c"}, {"\xC5\x99", "r"},
        {"\xC5\xBE", "z"}, {"\xC3\xBD", "y"}, {"\xC3\xA1", "a"}, {"\xC3\xAD", "i"},
        {"\xC3\xA9", "e"}, {"\xC3\xBA", "u"}, {"\xC5\xAF", "u"}, {"\xC5\x88", "n"},
        {"\xC5\xA5", "t"}, {"\xC4\x8F", "d"}, {"\xC4\x9A", "E"}, {"\xC5\xA0", "S"},
        {"\xC4\x8C", "C"}, {"\xC5\x98", "R"}, {"\xC5\xBD", "Z"}, {"\xC3\x9D", "Y"},
        {"\xC3\x81", "A"}, {"\xC3\x8D", "I"}, {"\xC3\x89", "E"}, {"\xC3\x9A", "U"},
        {"\xC5\xAE", "U"}, {"\xC5\x87", "N"}, {"\xC5\xA4", "T"}, {"\xC4\x8E", "D"},
    };
    return table;
}

// One replace-all pass per table row, in table order, each pass searching on after the text
// it has just put in.
inline std::string removeCzechCharacters(std::string_view line)
{
    std::string text(line);
    for (const auto &[pattern, replacement] : czechTable()) {
        for (std::size_t pos = text.find(pattern); pos != std::string::npos;
             pos = text.find(pattern, pos + replacement.size())) {
            text.replace(pos, pattern.size(), replacement);
        }
    }
    return text;
}

inline std::string removeLineBreaks(const std::vector<std::string> &lines, std::string_view mode)
{
    std::string result;
    for (const std::string &line : lines) {
        if (mode == "Znaky odřádkování smazat")
            result += line;
        if (mode == "Znaky odřádkování nahradit mezerou")
            result += line + " ";
    }
    return result;
}

// Cuts at LF, CR LF, CR, U+2028 and U+2029, then drops an empty last line.
inline std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            lines.emplace_back();
            ++i;
        } else if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back();
        } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
            lines.emplace_back();
            i += 2;
        } else {
            lines.back() += text[i];
        }
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

inline bool containsTableLetter(std::string_view text)
{
    for (const auto &entry : czechTable()) {
        if (text.find(entry.first) != std::string_view::npos)
            return true;
    }
    return false;
}

inline std::size_t countTableLetters(std::string_view text)
{
    std::size_t count = 0;
    for (const auto &entry : czechTable()) {
        for (std::size_t pos = text.find(entry.first); pos != std::string_view::npos;
             pos = text.find(entry.first, pos + 2))
            ++count;
    }
    return count;
}

// What TextFilter(lineBreaks, removeCzech) must give for the whole of `text`.
inline std::string filtered(std::string_view text, cistic::LineBreaks lineBreaks,
                            bool removeCzech)
{
    if (lineBreaks == cistic::LineBreaks::Keep)
        return removeCzech ? removeCzechCharacters(text) : std::string(text);
    const std::string lineEnd = lineBreaks == cistic::LineBreaks::ToLineFeed ? "\n"
        : lineBreaks == cistic::LineBreaks::ToSpace                         ? " "
                                                                            : "";
    std::string result;
    for (const std::string &line : splitLines(text))
        result += (removeCzech ? removeCzechCharacters(line) : line) + lineEnd;
    return result;
}

// Runs `text` through a TextFilter cut into chunks at `cuts` (ascending offsets).
inline std::string filterInChunks(std::string_view text, const std::vector<std::size_t> &cuts,
                                  cistic::LineBreaks lineBreaks, bool removeCzech)
{
    cistic::TextFilter filter(lineBreaks, removeCzech);
    std::string out;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        filter.feed(text.substr(start, cut - start), out);
        start = cut;
    }
    filter.feed(text.substr(start), out);
    filter.finish(out);
    return out;
}

struct FilterMismatch
{
    std::string mode;
    std::string actual;
    std::string expected;
};

// The filter, fed `text` cut at `cuts`, against filtered() in every mode: the first mode that
// differs, or nothing.
inline std::optional<FilterMismatch> checkFilter(std::string_view text,
                                                 const std::vector<std::size_t> &cuts)
{
    using cistic::LineBreaks;
    for (const auto &[lineBreaks, name] : {std::pair{LineBreaks::ToLineFeed, "to LF"},
                                           std::pair{LineBreaks::ToSpace, "to space"},
                                           std::pair{LineBreaks::Remove, "removed"},
                                           std::pair{LineBreaks::Keep, "kept"}}) {
        for (const bool removeCzech : {false, true}) {
            std::string actual = filterInChunks(text, cuts, lineBreaks, removeCzech);
            std::string expected = filtered(text, lineBreaks, removeCzech);
            if (actual != expected)
                return FilterMismatch{std::string("line breaks ") + name
                                          + (removeCzech ? ", letters replaced" : ""),
                                      std::move(actual), std::move(expected)};
        }
    }
    return std::nullopt;
}

} // namespace reference
