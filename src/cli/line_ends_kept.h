// SPDX-License-Identifier: MIT
// strip --decomposed with every line end kept as it was, for strip --keep-line-ends and -i.

#pragma once

#include "option_filters.h"

#include <cstddef>
#include <string_view>

namespace cistic::cli {

// DecomposedStripFilter over the text between line ends, each line end (LF, CR, U+2028,
// U+2029; CR LF as its two) copied through as it is, and a last line without one left so.
// A base letter and its mark never lie on both sides of a line end, so cutting the stream
// there changes nothing else. (Plain strip needs no such help: TextFilter keeps line ends
// itself with LineBreaks::Keep.)
class DecomposedStripKeepingLineEnds
{
public:
    // As DecomposedStripFilter's: `out` must hold maxOutput(chunk.size()) bytes.
    static std::size_t maxOutput(std::size_t chunkSize)
    {
        return DecomposedStripFilter::maxOutput(chunkSize + 2 * sizeof m_held);
    }
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    std::size_t consume(const unsigned char *in, std::size_t count, bool last, char *out,
                        std::size_t &written);
    void endLine(char *out, std::size_t &written);

    DecomposedStripFilter m_strip;
    unsigned char m_held[2] = {}; // the start of what may be U+2028 or U+2029
    std::size_t m_heldCount = 0;
};

} // namespace cistic::cli
