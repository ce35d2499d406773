// SPDX-License-Identifier: MIT

#include "filter_kernels.h"
#include "text_filter.h"
#include "text_operations.h"

#include <cassert>

namespace cistic {

void RemoveCzechCharactersInto(std::string_view line, std::string &out)
{
    assert(!detail::overlaps(line, out.data(), out.capacity()));
    // Without line handling the filter never makes a byte longer and writes nothing past the
    // input's length, so the line's own size is room enough.
    TextFilter filter(LineBreaks::Keep, true);
    const std::size_t start = out.size();
    out.resize(start + line.size());
    char *const result = out.data() + start;
    const std::size_t written = filter.feed(line, result);
    out.resize(start + written + filter.finish(result + written));
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
