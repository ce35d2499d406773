// SPDX-License-Identifier: MIT
// Where a text area's soft joints are (see TextBlocks.h), to turn document positions into
// offsets in the text the user knows and back.
//
// What holds: starts() lists the position of every block that carries the joint mark and is
// not the first, ascending, once update() has seen every contentsChange of the document.

#pragma once

#include <vector>

class QTextDocument;

namespace TextBlocks {

// Where the joints are, so that a document position can be turned into an offset in the text
// the user knows (a joint takes no offset) and back, in a binary search. Kept up to date from
// QTextDocument::contentsChange, it costs a vector of one int per joint: 2,600 for a line of ten
// megabytes at the default bound.
//
//   blocks "abc " | +"def" | "gh" (+ marks a joint): starts() == {5}
//   logicalPosition(4) == 4 and logicalPosition(5) == 4 (both sides of the joint)
//   logicalPosition(9) == 8 (the "g", after the line break)
//   documentPosition(4) == 5 (after the joint, where the "d" is)
class JointIndex
{
public:
    // Finds every joint again.
    void reset(const QTextDocument *document);
    // Follows a change of `removed` positions replaced by `added` at `from`, as contentsChange
    // reports it, with the blocks that start in the changed range looked at again.
    void update(const QTextDocument *document, int from, int removed, int added);

    int logicalPosition(int position) const;
    int documentPosition(int logical) const;
    // The joints whose block boundary lies in the document positions from..to-1.
    int countIn(int from, int to) const;

    const std::vector<int> &starts() const { return m_starts; }

private:
    // The positions where joint blocks start, ascending; the boundary is just before each.
    std::vector<int> m_starts;
};

} // namespace TextBlocks
