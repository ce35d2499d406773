// SPDX-License-Identifier: MIT
// libFuzzer target for join's and strip's options: the streaming filters, fed the input in
// pieces that the input itself chooses, against the whole-text model.

#include "option_filters.h"
#include "option_reference.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

template<typename Filter>
std::string run(Filter &filter, const std::vector<std::string_view> &pieces)
{
    std::string out;
    for (const std::string_view piece : pieces)
        filter.feed(piece, out);
    filter.finish(out);
    return out;
}

} // namespace

// The first byte picks join's options (three bits) and the piece sizes (the rest, as a seed);
// the other bytes are the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned settings = data[0];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    std::vector<std::string_view> pieces;
    unsigned seed = settings >> 3;
    for (std::size_t start = 0; start < text.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t take = std::min<std::size_t>((seed >> 16) % 9, text.size() - start);
        pieces.push_back(text.substr(start, take));
        start += take;
    }

    const cistic::JoinOptions options{(settings & 1) != 0, (settings & 2) != 0,
                                      (settings & 4) != 0};
    cistic::JoinFilter join(options);
    check(run(join, pieces)
          == reference::join(text, options.space, options.paragraphs, options.dehyphenate));
    // Used again, the filter starts afresh.
    check(run(join, {text})
          == reference::join(text, options.space, options.paragraphs, options.dehyphenate));

    for (const cistic::LineBreaks lineBreaks :
         {cistic::LineBreaks::ToLineFeed, cistic::LineBreaks::ToSpace, cistic::LineBreaks::Remove,
          cistic::LineBreaks::Keep}) {
        cistic::DecomposedStripFilter strip(lineBreaks);
        check(run(strip, pieces) == reference::stripDecomposed(text, lineBreaks));
    }
    return 0;
}
