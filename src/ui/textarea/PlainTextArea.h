// SPDX-License-Identifier: MIT

#pragma once

#include "EditTracking.h"
#include "JointSelection.h"
#include "LogicalTextArea.h"

#include <QPlainTextEdit>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A plain text area that stays quick however long its lines are, and whose copy, cut and drag
// carry exactly the text the user sees, as plain text with LF line breaks.
//
// Long lines are held in bounded blocks joined by soft joints (see TextBlocks.h). Every edit the
// area's own keys, menu, paste and drop make keeps the joints out of the text: Backspace and
// Delete next to a joint delete the neighbouring character, Enter makes a line break, and
// Left and Right, by character or word, cross a joint in one step (see JointSelection.h).
// Blocks that an edit leaves too long, empty or too short are cut or joined again, in the
// edit's undo step (see EditTracking.h). QPlainTextEdit's non-virtual insertPlainText() and
// appendPlainText() know nothing of joints: use paste or setTextInBlocks().
//
// QPlainTextEdit's own copy also turns no-break spaces into plain spaces (common in Czech,
// after one-letter prepositions) and offers HTML, Markdown and ODF versions of plain text.
class PlainTextArea : public QPlainTextEdit, public LogicalTextArea
{
    Q_OBJECT

public:
    explicit PlainTextArea(QWidget *parent = nullptr);

    // Replaces the whole text, as setPlainText() does, in bounded blocks. `text` is used as
    // scratch space. Throws std::bad_alloc, leaving the area empty, when memory runs out.
    void setTextInBlocks(QString text);

    // The text as the user knows it: joints left out, LF at every line break.
    QString logicalText() const;
    // The line list in UTF-8 (see TextBlocks::lineList()).
    std::vector<std::string> lineList() const;

    // Offsets in the text as the user knows it, for assistive technology: a joint takes none.
    int logicalPosition(int position) const { return joints().logicalPosition(position); }
    int documentPosition(int logical) const { return joints().documentPosition(logical); }
    const TextBlocks::JointIndex &joints() const override { return m_tracking.joints(); }

    // Tells the user when memory runs out.
    void replaceLogicalRange(int from, int to, const QString &text) override;

    qsizetype blockBound() const { return m_tracking.bound(); }
    // Tests set a tiny bound, so that joints are everywhere.
    void setBlockBound(qsizetype bound) { m_tracking.setBound(bound); }

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool editInOneStep(QKeyEvent *event);
    std::optional<std::pair<int, int>> characterToRemove(const QTextCursor &cursor,
                                                         bool forward) const;
    enum class View { Follow, Keep };
    void selectAsUser(const std::optional<QTextCursor> &cursor, View view = View::Follow);

    EditTracking m_tracking{this};
    JointSelection m_selection{this};
};
