// SPDX-License-Identifier: MIT

#include "text_operations.h"

namespace cistic {

// Joins the lines in order, in space mode with a space after each, the last included; an unknown
// mode gives an empty string.
std::string RemoveLineBreaks(const std::vector<std::string> &lines, std::string_view mode)
{
    std::string result;
    const bool space = mode == kSpaceMode;
    if (!space && mode != kDeleteMode)
        return result;

    std::size_t total = 0;
    // `space` adds 0 or 1 per line: "ab" and "c" with spaces total 5.
    for (const std::string &line : lines)
        total += line.size() + space;
    result.reserve(total);
    for (const std::string &line : lines) {
        result += line;
        if (space)
            result += ' ';
    }
    return result;
}

} // namespace cistic
