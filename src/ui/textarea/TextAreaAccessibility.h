// SPDX-License-Identifier: MIT
// What assistive technology reads of a text area that holds its text in bounded blocks (a
// LogicalTextArea): the text as the user knows it.
//
// What holds: offsets, texts, rows and lines are those of the text the user knows, a joint
// taking none; its edits are made as a paste makes them, one undo step each.

#pragma once

#include <QAccessible>
#include <QString>

#include <utility>

// Qt's own interface for a plain text area reads each block as a paragraph, so that every soft
// joint would reach a screen reader as a line break and shift every offset after it. Installs,
// once, an interface that speaks in offsets of the text as the user knows it (a joint takes
// none, a line break is one LF), and the translation of Qt's text events for the areas into
// those offsets (see AccessibleEvents.h).
void installTextAreaAccessibility();

// A string read by the rules QAccessibleTextInterface applies to whatever its text() gives:
// characters (graphemes), words and sentences by Qt's boundary finder, lines between LFs. It
// has no caret, selection or place on screen.
class StringReading : public QAccessibleTextInterface
{
public:
    explicit StringReading(QString text)
        : m_text(std::move(text))
    {
    }

    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    int characterCount() const override { return int(m_text.size()); }

    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = *end = 0;
        return {};
    }

private:
    QString m_text;
};
