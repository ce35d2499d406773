// SPDX-License-Identifier: MIT
// How a text area holds its text in bounded blocks.
//
// Qt lays out a text block as one paragraph: every edit in a block lays out the whole block
// again, so a line of ten megabytes would cost seconds per key. A line longer than the bound is
// therefore held as several blocks joined by soft joints: the block that continues the line
// carries kJointProperty in its block format. A joint is shown as a wrap but is no line break;
// a block boundary without it, and U+2028 inside a block, are line breaks. Undo and redo
// restore block formats, so the marks stay right through them.
//
// The rule for where blocks are cut and how they are read back lives here and nowhere else.
//
// What holds after every edit, around the place edited (isNormal() checks it; examples with a
// bound of 5, "|" between blocks, "+" before a joint block):
// - A block holds at most `bound` UTF-16 units, unless one character with its marks is longer:
//   "abcd efgh" is "abcd " | +"efgh".
// - A cut goes after the last space or tab in the second half of the bound, else at the bound,
//   moved back to a grapheme boundary, off a surrogate pair, a combining mark or an emoji
//   sequence joined by U+200D: "abcdefgh" is "abcde" | +"fgh"; "abcdé" with é as e and
//   U+0301 is "abcd" | +"é".
// - The first block carries no joint mark (a mark there would pass to blocks inserted after).
// - No block at a joint is empty: "abcd " | +"" | +"efgh" becomes "abcd " | +"efgh".
// - Two pieces of a line that fit in one block are one block: "ab" | +"cd" becomes "abcd".
// - A line break is a block boundary without a joint, or U+2028 inside a block; U+2028 appears
//   only where more than kPackedLineCount lines share blocks: "a\nb\nc" packed is "a⤶b⤶c".

#pragma once

#include <QString>
#include <QTextFormat>

#include <string>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace TextBlocks {

// The block-format property of a block that continues the previous block's line.
inline constexpr int kJointProperty = QTextFormat::UserProperty;

// The bound, in UTF-16 units, that the areas keep their blocks within unless told otherwise.
inline constexpr qsizetype kDefaultBound = 4096;

// Past this many lines, an inserted text's short lines share blocks, separated by U+2028: a
// block of its own per line costs Qt a few hundred bytes and a layout object each.
inline constexpr qsizetype kPackedLineCount = 100000;

// True when `block` continues the previous block's line. The first block continues nothing.
bool isJoint(const QTextBlock &block);

// Makes the cursor's block continue the previous block's line, or start a line of its own.
void setJoint(QTextCursor &cursor, bool joint);

// Removes the selected text. Where the selection starts at a block's start and ends in a later
// block, Qt gives the remaining block the later block's format; this keeps the first block's
// joint mark, so that the remaining text stays on the line it is on.
void removeSelectedText(QTextCursor &cursor);

// The position at which `text`, longer than `bound`, is cut: just after the last space within
// the second half of the bound, so that no word is cut in two, or else at the bound, moved back
// to a grapheme boundary, so that nothing the user sees as one character is parted.
qsizetype cutPosition(QStringView text, qsizetype bound);

// Inserts `text` at `cursor` in blocks of at most `bound` units, with joints inside long lines.
// LF, CR LF, CR and U+2029 end a line, and so do U+FDD0 and U+FDD1, which Qt's insertText()
// turns into block boundaries too; U+2028 stays a line break inside a block. The first
// line goes on the cursor's current block: it is cut by its own length, without counting what
// the block already holds, which normalize() takes care of.
// `text` is used as scratch space: its content is undefined afterwards.
void insertBlocks(QTextCursor &cursor, QString &text, qsizetype bound);

// Whether the blocks that hold positions from..to, and their neighbours, are within `bound`,
// no empty block sits at a joint, and no two pieces of a line would fit in one block.
bool isNormal(const QTextDocument *document, int from, int to, qsizetype bound);

// Re-cuts those blocks so that isNormal() holds, with `cursor`, so that the caller decides
// which undo step the edits belong to. The text the user knows stays as it is.
void normalize(QTextCursor &cursor, int from, int to, qsizetype bound);

// The text between two document positions as the user knows it: LF at each line break
// (U+2028 included), nothing at a joint, every other character as it is.
QString logicalText(const QTextDocument *document, int from, int to);

// For the tests: the n-th call from now that would ask Qt for memory while blocks are cut,
// joined, marked or inserted (insertBlocks(), normalize(), isNormal(), setJoint(),
// removeSelectedText()) throws std::bad_alloc instead, as if the allocation had failed; 0
// turns this off. allocationFailurePending() says whether that call is still to come.
void failAllocation(int n);
bool allocationFailurePending();

// The whole text's line list in UTF-8: each line without its line break, an empty last line
// left out. Each line's buffer is sized once.
std::vector<std::string> lineList(const QTextDocument *document);

} // namespace TextBlocks
