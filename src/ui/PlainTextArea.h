// SPDX-License-Identifier: MIT

#pragma once

#include "TextBlocks.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <exception>
#include <functional>
#include <string>
#include <vector>

// A plain text area that stays quick however long its lines are, and whose copy, cut and drag
// carry exactly the text the user sees, as plain text with LF line breaks.
//
// Long lines are held in bounded blocks joined by soft joints (see TextBlocks.h). Every edit the
// area's own keys, menu, paste and drop make keeps the joints out of the text: Backspace and
// Delete next to a joint delete the neighbouring character, Enter makes a line break, and
// Left and Right, by character or word, cross a joint in one step. Blocks that an edit leaves
// too long, empty or too short are cut or joined again. The keys that can do that, paste and
// the accessible interface's edits make the edit and the cutting as one undo step; after an
// edit of Qt's own (a key Qt handles, the menu, an input method, a drop) the cutting is joined
// to the edit's step with joinPreviousEditBlock(). QPlainTextEdit's non-virtual
// insertPlainText() and appendPlainText() know nothing of joints: use paste or
// setTextInBlocks().
//
// QPlainTextEdit's own copy also turns no-break spaces into plain spaces (common in Czech,
// after one-letter prepositions) and offers HTML, Markdown and ODF versions of plain text.
class PlainTextArea : public QPlainTextEdit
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
    int logicalPosition(int position) const { return m_joints.logicalPosition(position); }
    int documentPosition(int logical) const { return m_joints.documentPosition(logical); }
    const TextBlocks::JointIndex &joints() const { return m_joints; }

    // Replaces the text between two offsets of the text the user knows, as one undo step, the
    // way a paste would; the cursor stays where it is. Tells the user when memory runs out.
    void replaceLogicalRange(int from, int to, const QString &text);

    qsizetype blockBound() const { return m_blockBound; }
    // Tests set a tiny bound, so that joints are everywhere.
    void setBlockBound(qsizetype bound) { m_blockBound = bound; }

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
    void selectAsUser(const QTextCursor &cursor);
    void extendByUnit(const QTextCursor &before, const QPointF &mouse);
    void placeCaret(const QTextCursor &cursor);
    bool replaceInBlocks(QTextCursor &cursor, QString text);
    bool editInBlocks(QTextCursor &cursor, const std::function<void()> &edit);
    void takeBackFailedEdit(int undoStepsBefore);
    void stepOverJoint(int positionBefore, QTextCursor::MoveMode mode,
                       QTextCursor::MoveOperation forward, QTextCursor::MoveOperation backward);
    // While Qt's own code edits (a key it handles, the context menu, an input method, a drop,
    // a drag that moves the text away): records the range the edit touches and, on leaving,
    // cuts the blocks there again, joined to the edit's undo step. An undo or a redo is left as
    // it is. When memory runs out for the cutting, or an edit of the area's own inside reports
    // that it ran out, the whole edit is taken back on leaving and the user told.
    class ChangeScope
    {
    public:
        explicit ChangeScope(PlainTextArea *area, bool undoOrRedoKey = false);
        ~ChangeScope();
        ChangeScope(const ChangeScope &) = delete;
        ChangeScope &operator=(const ChangeScope &) = delete;

        // Gives the block where Qt removed the selection back the joint mark it had.
        void mendRemovedSelection(QTextCursor &cursor);
        // A paste that replaced the selection kept its joint: nothing to mend there.
        void forgetSelection() { m_selectionStart = m_selectionEnd = QTextCursor(); }
        // Memory ran out in an edit inside: it is taken back on leaving.
        void failed() { m_failed = true; }
        // Where the caret goes once the edit is over (see placeCaret()).
        void placeCaretOnLeaving(const QTextCursor &cursor) { m_caret = cursor; }

    private:
        void leave();
        void recut();
        bool removalLostJoint();
        bool undoneOrRedone() const;

        PlainTextArea *const m_area;
        ChangeScope *const m_outer;
        const bool m_undoOrRedoKey;
        const int m_undoSteps;
        const int m_redoSteps;
        const int m_exceptions = std::uncaught_exceptions();
        // Where the selection started and ended before the change, and whether its first
        // block was a joint; only for a selection from a block's start into a later block.
        QTextCursor m_selectionStart;
        QTextCursor m_selectionEnd;
        bool m_selectionStartJoint = false;
        QTextCursor m_caret;
        bool m_failed = false;
    };

    qsizetype m_blockBound = TextBlocks::kDefaultBound;
    TextBlocks::JointIndex m_joints;
    // When and where the last double click was, to know a third click for a triple click.
    QElapsedTimer m_doubleClickTime;
    QPoint m_doubleClickPoint;
    // After a double or triple click: the word or line it selected, which a drag extends.
    enum class DragUnit { None, Word, Line };
    DragUnit m_dragUnit = DragUnit::None;
    QTextCursor m_unitSelection;
    // The range the document's changes touched since the innermost ChangeScope began; empty
    // when m_changeTo is below m_changeFrom.
    int m_changeFrom = 0;
    int m_changeTo = -1;
    ChangeScope *m_scope = nullptr;
};
