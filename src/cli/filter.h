// SPDX-License-Identifier: MIT
// The filter the command and its options ask for.

#pragma once

#include "command_line.h"
#include "option_filters.h"
#include "text_filter.h"

#include <string_view>
#include <variant>
#include <vector>

namespace cistic::cli {

// The command's filter, in storage of its own. Without options it is TextFilter, as fast as
// the tool has always been.
class Filter
{
public:
    explicit Filter(const Options &options);

    std::string_view feed(std::string_view chunk);
    // What was held back and the end of the last line; the filter can then take a new stream.
    std::string_view finish();

private:
    using Any = std::variant<TextFilter, JoinFilter, DecomposedStripFilter>;

    static Any makeFilter(const Options &options);

    Any m_filter;
    bool m_finalLineFeed; // TextFilter's join leaves the LF after its one line to us
    std::vector<char> m_out;
};

} // namespace cistic::cli
