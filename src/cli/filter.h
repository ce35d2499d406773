// SPDX-License-Identifier: MIT
// The filter the command and its options ask for.

#pragma once

#include "command_line.h"
#include "option_filters.h"
#include "text_filter.h"

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

namespace cistic::cli {

// How much the tool reads at a time, for the stream and for -i alike. A chunk read and the
// filter's output for it both stay in a core's L2 cache (512 KB on AMD Zen 2): on 100 MB, 64 KB
// chunks took some 2 ms less than 256 KB ones, 32 KB and 128 KB no less, all in one run.
inline constexpr std::size_t kChunkSize = 64 * 1024;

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
