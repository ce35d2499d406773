// SPDX-License-Identifier: MIT

#include "JointIndex.h"

#include "TextBlocks.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace TextBlocks {

void JointIndex::reset(const QTextDocument *document)
{
    m_starts.clear();
    update(document, 0, 0, document->characterCount());
}

void JointIndex::update(const QTextDocument *document, int from, int removed, int added)
{
    // A joint at `from` itself keeps its boundary, but may have lost its mark: looked at again.
    const auto first = std::lower_bound(m_starts.begin(), m_starts.end(), from);
    const auto last = std::upper_bound(first, m_starts.end(), from + removed);
    for (auto it = last; it != m_starts.end(); ++it)
        *it += added - removed;
    const auto at = m_starts.erase(first, last);

    std::vector<int> found;
    for (QTextBlock block = document->findBlock(from);
         block.isValid() && block.position() <= from + added; block = block.next()) {
        if (block.position() >= from && isJoint(block))
            found.push_back(block.position());
    }
    m_starts.insert(at, found.begin(), found.end());
}

int JointIndex::logicalPosition(int position) const
{
    const auto before = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return position - int(before - m_starts.begin());
}

int JointIndex::documentPosition(int logical) const
{
    // The i-th joint (from 0) starts at logical offset m_starts[i] - (i + 1); those up to
    // `logical` lie before the position.
    int low = 0;
    int high = int(m_starts.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (m_starts[std::size_t(middle)] - (middle + 1) <= logical)
            low = middle + 1;
        else
            high = middle;
    }
    return logical + low;
}

int JointIndex::countIn(int from, int to) const
{
    // The boundary of a joint block that starts at p is position p - 1.
    const auto first = std::lower_bound(m_starts.begin(), m_starts.end(), from + 1);
    const auto last = std::upper_bound(first, m_starts.end(), to);
    return int(last - first);
}

} // namespace TextBlocks
