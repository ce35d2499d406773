// SPDX-License-Identifier: MIT
// How the caret and the selection of a text area move over its soft joints (see TextBlocks.h):
// as a plain text area's move over the same text without them.
//
// What holds:
// - A move by a character or a word never stops at a joint alone: no key press is spent on a
//   stop that the user cannot see.
// - A word cut by a joint is one word, for word moves, word deletion, a double click and the
//   drag after it.
// - A triple click selects the whole line with its line break, and the drag after it extends
//   by whole lines.
// - End stops before the space a row ends with, at a joint as at an ordinary wrap.
// Each call gives the cursor the area should set after Qt's own handling, if it should set one.

#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QPoint>
#include <QTextCursor>

#include <optional>

class QFontMetricsF;
class QKeyEvent;
class QMouseEvent;
class QPlainTextEdit;
class QPointF;

// Moves `cursor` on by `word` while it stands at a joint inside a word, so that word moves and
// word deletion treat the word as one.
void moveOnInsideWord(QTextCursor &cursor, bool forward, QTextCursor::MoveOperation word,
                      QTextCursor::MoveMode mode);

class JointSelection
{
public:
    explicit JointSelection(QPlainTextEdit *area);

    // After Qt moved the cursor for `event` from `positionBefore`.
    std::optional<QTextCursor> afterKey(const QKeyEvent *event, int positionBefore) const;
    // After Qt's double click.
    std::optional<QTextCursor> afterDoubleClick(const QMouseEvent *event);
    // Before Qt's press: whether it is the third click of a triple click.
    bool beforePress(const QMouseEvent *event);
    // After Qt's press; `before` is the selection before it.
    std::optional<QTextCursor> afterPress(const QMouseEvent *event, bool tripleClick,
                                          const QTextCursor &before);
    // After Qt's mouse move; `before` is the selection before it.
    std::optional<QTextCursor> afterMove(const QMouseEvent *event,
                                         const QTextCursor &before) const;

private:
    QTextCursor extendedByUnit(const QTextCursor &before, const QPointF &mouse) const;
    qreal wordWidth(const QFontMetricsF &metrics, int start, int end) const;

    QPlainTextEdit *const m_area;
    // When and where the last double click was, to know a third click for a triple click.
    QElapsedTimer m_doubleClickTime;
    QPoint m_doubleClickPoint;
    // After a double or triple click: the word or line it selected, which a drag extends.
    enum class DragUnit { None, Word, Line };
    DragUnit m_dragUnit = DragUnit::None;
    QTextCursor m_unitSelection;
    // The word a drag measured last, in the document's revision and the font it measured in.
    struct MeasuredWord
    {
        int start = -1;
        int end = -1;
        int revision = -1;
        QFont font;
        qreal width = 0;
    };
    mutable MeasuredWord m_measured;
};
