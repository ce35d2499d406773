// SPDX-License-Identifier: MIT

#include "text_operations.h"

namespace cistic {

void RemoveLineBreaksInto(const std::vector<std::string> &lines, std::string_view mode,
                          std::string &out)
{
    std::size_t separatorSize = 0;
    if (mode == kSpaceMode)
        separatorSize = 1;
    else if (mode != kDeleteMode)
        return;

    for (const std::string &line : lines) {
        if (&line == &out) {
            // `out` is one of the lines: join them as they are before it grows.
            out += RemoveLineBreaks(lines, mode);
            return;
        }
    }

    std::size_t total = out.size();
    for (const std::string &line : lines)
        total += line.size() + separatorSize;
    out.reserve(total);

    for (const std::string &line : lines) {
        out += line;
        if (separatorSize != 0)
            out += ' ';
    }
}

std::string RemoveLineBreaks(const std::vector<std::string> &lines, std::string_view mode)
{
    std::string result;
    RemoveLineBreaksInto(lines, mode, result);
    return result;
}

} // namespace cistic
