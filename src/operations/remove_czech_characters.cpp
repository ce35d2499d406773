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
    // input it has taken, so `out` need only grow by the line's size. It grows a piece at a
    // time: resize() zero-fills, and a piece's zeros are still in the cache when they are
    // overwritten.
    constexpr std::size_t kPiece = 32 * 1024;
    TextFilter filter(LineBreaks::Keep, true);
    const std::size_t start = out.size();
    std::size_t written = 0;
    for (std::size_t taken = 0; taken < line.size();) {
        const std::string_view piece = line.substr(taken, kPiece);
        taken += piece.size();
        out.resize(start + taken);
        written += filter.feed(piece, out.data() + start + written);
    }
    written += filter.finish(out.data() + start + written);
    out.resize(start + written);
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
