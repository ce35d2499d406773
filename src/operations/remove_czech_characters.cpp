// SPDX-License-Identifier: MIT

#include "filter_kernels.h"
#include "text_filter.h"
#include "text_operations.h"

#include <algorithm>
#include <cassert>

namespace cistic {

void RemoveCzechCharactersInto(std::string_view line, std::string &out)
{
    assert(!detail::overlaps(line, out.data(), out.capacity()));
    // The filter writes a piece at a time into a buffer that stays in the cache, and append()
    // copies each piece on. Growing `out` with resize() and filtering into it would zero-fill
    // it first, which on a large text costs half as much again as the copy itself. Without line
    // handling the filter never makes a byte longer, so `out` need only grow by the line's size.
    constexpr std::size_t kPiece = 8 * 1024; // with the input, well inside the first-level cache
    char buffer[TextFilter::maxOutput(kPiece)];
    if (out.capacity() - out.size() < line.size()) // geometric growth, whatever the library
        out.reserve(std::max(out.size() + line.size(), 2 * out.capacity()));
    TextFilter filter(LineBreaks::Keep, true);
    for (std::size_t taken = 0; taken < line.size(); taken += kPiece)
        out.append(buffer, filter.feed(line.substr(taken, kPiece), buffer));
    out.append(buffer, filter.finish(buffer));
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
