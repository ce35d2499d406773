// SPDX-License-Identifier: MIT
// How a text area follows its edits and keeps its blocks cut (see TextBlocks.h) after each one.
//
// What holds:
// - The joint index follows every change of the document.
// - Every edit ends each edit block it began, also when memory runs out: a block left open
//   would keep the joint index and the undo steps from hearing of any later edit.
// - An edit and the cutting after it are in one undo step. An undo or a redo is not cut again:
//   that would add a step and throw the redo steps away.
// - Memory running out in an edit or in the cutting after it takes the whole edit back, with
//   the undo step it made or joined, which cannot be redone either; the user is told once.
// - The caret is set only when no edit block is open: until the outermost one ends, a changed
//   block's layout still holds the rows of its old text.
// - A redo puts the caret where the edit left it, not where the cutting after it ended.
// - Typing, Backspace and Delete make the undo steps a plain area makes of them (see Command),
//   and an undo of one puts the caret where a plain area puts it, joints or not.

#pragma once

#include "JointIndex.h"
#include "TextBlocks.h"

#include <QTextCursor>

#include <exception>
#include <functional>
#include <memory>

class QPlainTextEdit;

class EditTracking
{
public:
    // Follows the edits of `area`'s document; connected after Qt's own text control, which
    // tells assistive technology of a change first, while the joint index still describes the
    // text before it.
    explicit EditTracking(QPlainTextEdit *area);
    EditTracking(const EditTracking &) = delete;
    EditTracking &operator=(const EditTracking &) = delete;

    const TextBlocks::JointIndex &joints() const { return m_joints; }
    qsizetype bound() const { return m_bound; }
    void setBound(qsizetype bound) { m_bound = bound; }

    // How a plain area's QTextDocument records an edit for its undo steps. Typing, Backspace
    // and Delete are commands of their own, which it merges into the last command when both
    // insert, the new text where the last ended, or both remove, from where the last removal
    // began or up to it (so a row of Deletes and Backspaces is undone at once); a removal of a
    // line break merges with nothing. A paste, or typing over a selection, is an edit block,
    // which merges with nothing before it, but typing just after its inserted text joins it.
    // Offsets in the text the user knows: a removal takes from..to-1; an insertion starts at
    // `from` (where it ends is read once it is made).
    struct Command
    {
        enum class Kind {
            Other,
            Insertion,
            Removal
        };
        Kind kind = Kind::Other;
        int from = 0;
        int to = 0;
        // Made in an edit block of its own (a paste, a drop), which joins no step before it.
        bool block = false;
    };

    // An edit of the area's own: removes the cursor's selection, lets `edit` change the text at
    // the cursor, and cuts the blocks again around what changed, as one undo step, or as part
    // of the last one where a plain area would merge `command` into it. False when memory ran
    // out: then the edit is taken back (inside a Scope, when the scope ends), the whole step
    // with it.
    bool editInBlocks(QTextCursor &cursor, const std::function<void()> &edit,
                      const Command &command);
    bool editInBlocks(QTextCursor &cursor, const std::function<void()> &edit);

    // In a drop Qt has removed the dragged selection before the area's own edit inserts the
    // text: gives the block where the selection was the joint mark that Qt's removal took, while
    // the blocks are as that removal left them. For the area's own edits only; a selection that
    // editInBlocks() replaces keeps its joint itself.
    void mendRemovedSelection();

    // Sets the area's caret as an edit leaves it and shows it: at once, or inside a Scope when
    // the scope ends, with every edit block closed.
    void placeCaret(const QTextCursor &cursor);

    // While Qt's own code edits (a key it handles, the context menu, an input method, a drop, a
    // drag that moves the text away): records the range the edit touches and, on leaving, cuts
    // the blocks there again, joined to the edit's undo step. An edit is told from an undo or a
    // redo by the undo command it adds, or else by the commands it merged into the last one:
    // an undo or a redo moves through the commands, an edit merged into the last leaves their
    // count as it was.
    class Scope
    {
    public:
        // `insideQtsBlock`: Qt's own code makes the area's edits inside an edit block of its
        // own (a drop), whose undo puts the caret as Qt has it.
        explicit Scope(EditTracking &tracking, bool insideQtsBlock = false);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        friend class EditTracking;

        void leave();
        bool edited() const;
        void recut();
        bool removalLostJoint();
        void mendRemovedSelection(QTextCursor &cursor);
        void forgetSelection() { m_selectionStart = m_selectionEnd = QTextCursor(); }

        EditTracking &m_tracking;
        Scope *const m_outer;
        const int m_exceptions = std::uncaught_exceptions();
        const bool m_insideQtsBlock;
        // The range the document's changes touched; empty while m_changeTo < m_changeFrom.
        int m_changeFrom;
        int m_changeTo = -1;
        // Whether an undo command was added, and how many the document held before.
        bool m_recorded = false;
        const int m_undoCommands;
        // Memory ran out in an edit inside: it is taken back on leaving.
        bool m_failed = false;
        // Where the caret goes once the edit is over.
        QTextCursor m_caret;
        // Where Qt's removal of the selection would leave the remaining block with the format
        // of the block where the selection ends (see TextBlocks::removeSelectedText()): its
        // two ends, which stay where they are whatever is inserted at them and meet once the
        // selection is gone, and whether its first block was a joint. Only for a selection
        // from a block's start into a later block.
        QTextCursor m_selectionStart;
        QTextCursor m_selectionEnd;
        bool m_selectionStartJoint = false;
    };

private:
    // Where the caret goes when an undo step is undone or redone (-1: where Qt puts it). A redo
    // puts it after the step's last change, which may be a cut up to a bound away from the
    // edit; an undo after the last stretch of text it brought back in one piece, which a joint
    // may end early. For a step that a plain area would record as one merged command (typing,
    // a row of Backspaces and Deletes) both are kept up as the step grows.
    struct StepCarets
    {
        // In the text the user knows: the blocks are as before the step.
        int undone = -1;
        // A document position: a redo brings back the document as the step left it, blocks
        // and all.
        int redone = -1;
    };
    class CaretsOfStep;

    bool mergesWithLast(const QTextCursor &cursor, const Command &command) const;
    void followStepCarets(const QTextCursor &cursor, const Command &command, bool join);
    void takeBackFailedEdit(bool recorded);
    void rememberCaret(int position);

    QPlainTextEdit *const m_area;
    qsizetype m_bound = TextBlocks::kDefaultBound;
    TextBlocks::JointIndex m_joints;
    Scope *m_scope = nullptr;
    // Set by each undo command the document adds, for editInBlocks().
    bool m_recorded = false;
    // Where a redo of a step that was cut again after its edit puts the caret; -1 when no such
    // step was redone.
    int m_redoneCaret = -1;
    // Where an undo of a step that a plain area would record as one merged command puts the
    // caret, in the text the user knows; -1 when no such step was undone.
    int m_undoneCaret = -1;
    // The carets of the last step, while edits can still join it.
    std::shared_ptr<StepCarets> m_stepCarets;
    // The command a plain area would have recorded last, as far as merging goes: for a removal
    // only `from` counts, for an insertion only `to`. It stands while the document has changed
    // no further (m_changes, counting contentsChange, still at m_lastChanges).
    Command m_last;
    quint64 m_changes = 0;
    quint64 m_lastChanges = 0;
};
