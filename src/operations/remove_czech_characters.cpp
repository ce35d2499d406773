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
    if (out.capacity() - out.size() < line.size()) // geometric growth, whatever the library
        out.reserve(std::max(out.size() + line.size(), 2 * out.capacity()));
    TextFilter filter(LineBreaks::Keep, true);
    // A line as short as most (the window passes them one by one) is filtered on the stack and
    // copied on: a few bytes copied cost less than resizing `out` twice.
    constexpr std::size_t kShortLine = 256;
    if (line.size() <= kShortLine) {
        char buffer[TextFilter::maxOutput(kShortLine)];
        const std::size_t written = filter.feed(line, buffer);
        out.append(buffer, written + filter.finish(buffer + written));
        return;
    }
    // A long one is filtered straight into `out`, which grows a piece at a time: resize()
    // zero-fills each piece, but while it is in the first-level cache, so the filter's writes
    // then cost little. On 64 MiB that is 5-25% faster than filtering into a buffer and copying
    // on, and on ASCII faster than zero-filling all of `out` at once. Without line handling the
    // filter never writes more than it has been fed (text_filter.h), so `out` has room for all
    // of it once reserved as above, and is never grown past that.
    constexpr std::size_t kPiece = 4 * 1024; // with its input, well inside the first-level cache
    std::size_t taken = 0;
    while (taken < line.size()) {
        const std::string_view piece = line.substr(taken, kPiece);
        taken += piece.size();
        const std::size_t room =
            std::min(TextFilter::maxOutput(piece.size()), out.capacity() - out.size());
        detail::appendWritten(out, room, [&](char *to) {
            const std::size_t written = filter.feed(piece, to);
            return taken == line.size() ? written + filter.finish(to + written) : written;
        });
    }
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
