// SPDX-License-Identifier: MIT

#include "filter.h"

#include <algorithm>

namespace cistic::cli {

// Picks one of three filters from the options, once, and runs each chunk through it into a buffer
// that both calls share. The returned views point into that buffer, so each must be used up before
// the next feed() or finish(). m_filter has to be declared before m_finalLineFeed, whose
// initializer looks at which filter was chosen.
Filter::Filter(const Options &options)
    : m_filter(makeFilter(options)),
      m_finalLineFeed(options.join && std::holds_alternative<TextFilter>(m_filter))
{
}

Filter::Any Filter::makeFilter(const Options &options)
{
    if (options.join && (options.paragraphs || options.dehyphenate))
        return Any(std::in_place_type<JoinFilter>,
                   JoinOptions{.space = options.space,
                               .paragraphs = options.paragraphs,
                               .dehyphenate = options.dehyphenate});
    const LineBreaks stripped = options.keepLineEnds ? LineBreaks::Keep : LineBreaks::ToLineFeed;
    if (options.decomposed)
        return Any(std::in_place_type<DecomposedStripFilter>, stripped);
    return Any(std::in_place_type<TextFilter>,
               options.join ? (options.space ? LineBreaks::ToSpace : LineBreaks::Remove) : stripped,
               !options.join);
}

std::string_view Filter::feed(std::string_view chunk)
{
    // The buffer never shrinks, so chunks of like size soon stop costing a resize.
    return std::visit(
        [&](auto &filter) {
            // JoinFilter needs more room while it holds a line's leading blanks.
            m_out.resize(std::max(m_out.size(), filter.maxOutput(chunk.size())));
            return std::string_view(m_out.data(), filter.feed(chunk, m_out.data()));
        },
        m_filter);
}

std::string_view Filter::finish()
{
    return std::visit(
        [&](auto &filter) {
            // The extra byte is for the line feed below: were maxOutput(0) 3, the buffer would
            // hold at least 4.
            m_out.resize(std::max(m_out.size(), filter.maxOutput(0) + 1));
            std::size_t written = filter.finish(m_out.data());
            if (m_finalLineFeed)
                m_out[written++] = '\n';
            return std::string_view(m_out.data(), written);
        },
        m_filter);
}

} // namespace cistic::cli
