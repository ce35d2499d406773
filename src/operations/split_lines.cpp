// SPDX-License-Identifier: MIT

#include "text_filter.h"
#include "text_operations.h"

#include <algorithm>

namespace cistic {

// The filter decides what a line break is, for the window and the command-line tool alike;
// here it turns every one into LF and ends the last line, so that each line is followed by
// exactly one LF.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::string normalized;
    // Room for the filter's output and the slack it writes into, so that it never regrows.
    normalized.reserve(TextFilter::maxOutput(text.size()));
    TextFilter filter(LineBreaks::ToLineFeed, false);
    filter.feed(text, normalized);
    filter.finish(normalized);

    std::vector<std::string> lines;
    const auto lineCount = std::count(normalized.begin(), normalized.end(), '\n');
    lines.reserve(static_cast<std::size_t>(lineCount));
    for (std::size_t start = 0; start < normalized.size();) {
        const std::size_t end = normalized.find('\n', start);
        lines.emplace_back(normalized, start, end - start);
        start = end + 1;
    }
    return lines;
}

} // namespace cistic
