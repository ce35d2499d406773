// SPDX-License-Identifier: MIT
// The text areas' bounded blocks: whatever the user does, the text is what a plain text area
// would hold, and the handlers see it so. Most tests use a tiny block bound, so that joints are
// everywhere.

#include "Application.h"
#include "JointIndex.h"
#include "PlainTextArea.h"
#include "TextAreaAccessibility.h"
#include "TextBlocks.h"
#include "Unit1.h"
#include "reference.h"
#include "text_operations.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QFontInfo>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#include <cstring>
#include <functional>
#include <optional>

namespace {

const QChar noBreakSpace(0x00A0);

// A text area whose mime data the tests can read directly, as a drag would carry it.
//
// The offscreen platform ends QDrag::exec() at once, with nothing dropped: a drag that moves
// text within the area is played as Qt plays it. Qt's drop removes the dragged selection,
// then inserts the data at the drop's place, in one edit block; here `movedAway`, when set,
// is removed just before the insertion, inside the same drop.
class Area : public PlainTextArea
{
public:
    using PlainTextArea::createMimeDataFromSelection;
    QTextCursor movedAway;

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (!movedAway.isNull()) {
            movedAway.removeSelectedText();
            movedAway = QTextCursor();
        }
        PlainTextArea::insertFromMimeData(source);
    }
};

// Where a document position lies in the text the user knows.
int logicalPosition(const PlainTextArea &area, int position)
{
    return int(TextBlocks::logicalText(area.document(), 0, position).size());
}

// The document position of a position in the text the user knows.
int documentPosition(const PlainTextArea &area, int logical)
{
    int low = 0;
    int high = area.document()->characterCount() - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (logicalPosition(area, middle) < logical)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void select(PlainTextArea &area, int logicalAnchor, int logicalPosition)
{
    QTextCursor cursor = area.textCursor();
    cursor.setPosition(documentPosition(area, logicalAnchor));
    cursor.setPosition(documentPosition(area, logicalPosition), QTextCursor::KeepAnchor);
    area.setTextCursor(cursor);
}

void typeText(QWidget *widget, const QString &text)
{
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// What a plain text area makes of pasted line breaks.
QString pastedText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Line breaks made visible, for failure messages.
QString visible(QString text)
{
    return text.replace(u'\n', u'⏎').replace(QChar::LineSeparator, u'⤶');
}

// The blocks, for failure messages: a joint block starts with "+".
QString blockDump(const PlainTextArea &area)
{
    QStringList blocks;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        blocks << (TextBlocks::isJoint(block) ? "+" : "") + visible(block.text());
    return "[" + blocks.join("|") + "]";
}

std::vector<std::string> modelLines(const QString &text)
{
    return reference::splitLines(text.toStdString());
}

// Closes each message box when it shows, and keeps the last one's text.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_text = box->text();
                ++m_count;
                box->close();
            }
        });
        m_timer.start();
    }
    std::optional<QString> text() const { return m_text; }
    int count() const { return m_count; }

private:
    QTimer m_timer;
    std::optional<QString> m_text;
    int m_count = 0;
};

// Drops `data` on `area` where the document position `at` is shown, as the platform delivers
// a drop; whether it was taken.
bool dropAt(PlainTextArea &area, int at, QMimeData *data)
{
    QTextCursor cursor(area.document());
    cursor.setPosition(at);
    const QPoint point = area.cursorRect(cursor).center();
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(area.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(area.viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(area.viewport(), &drop);
    return drop.isAccepted();
}

// Opens the area's context menu and chooses the item of Qt's with this object name
// ("edit-cut", "edit-delete", "edit-paste", "edit-undo", ...); whether it was there.
bool chooseFromMenu(QPlainTextEdit &area, const QString &name)
{
    bool chosen = false;
    QTimer::singleShot(0, &area, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *item : menu->actions()) {
            if (item->objectName() == name && item->isEnabled()) {
                item->trigger();
                chosen = true;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            area.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area.viewport(), &event);
    return chosen;
}

// The text events that reach the platform for the areas, while `recording`.
struct TextEvent
{
    QAccessible::Event type;
    int position;
    QString removed;
    QString inserted;
    bool operator==(const TextEvent &) const = default;
};
bool recording = false;
QList<TextEvent> recorded;

void recordTextEvent(QAccessibleEvent *event)
{
    if (!recording || !qobject_cast<PlainTextArea *>(event->object()))
        return;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        recorded.append({e->type(), e->changePosition(), {}, e->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        recorded.append({e->type(), e->changePosition(), e->textRemoved(), {}});
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        recorded.append({e->type(), e->changePosition(), e->textRemoved(), e->textInserted()});
        break;
    }
    case QAccessible::TextCaretMoved: {
        const auto *e = static_cast<QAccessibleTextCursorEvent *>(event);
        recorded.append({e->type(), e->cursorPosition(), {}, {}});
        break;
    }
    default:
        break;
    }
}

} // namespace

class TestLargeText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomEditsKeepTheText_data();
    void randomEditsKeepTheText();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void copyAndDragCarryTheText_data();
    void copyAndDragCarryTheText();
    void leftRightCrossJointInOneStep();
    void keysNextToJoint_data();
    void keysNextToJoint();
    void wordMovesAsInPlainArea_data();
    void wordMovesAsInPlainArea();
    void tripleClickSelectsTheLine();
    void clicksInAWordLongerThanABlock();
    void dragsAfterDoubleAndTripleClick_data();
    void dragsAfterDoubleAndTripleClick();
    void endStopsBeforeTheRowsSpace();
    void qtReplacingSelectionKeepsLines();
    void dropsKeepLines_data();
    void dropsKeepLines();
    void dragMovesKeepLines_data();
    void dragMovesKeepLines();
    void contextMenuEditsKeepLines_data();
    void contextMenuEditsKeepLines();
    void manyShortLinesShareBlocks();
    void handlersReadAndWriteAcrossJoints_data();
    void handlersReadAndWriteAcrossJoints();
    void outOfMemoryLeavesWindowWorking();
    void undoStepsAsInPlainArea_data();
    void undoStepsAsInPlainArea();
    void redoPutsTheCaretAsAPlainArea_data();
    void redoPutsTheCaretAsAPlainArea();
    void everyEditIsOneUndoStep_data();
    void everyEditIsOneUndoStep();
    void outOfMemoryInCuttingTakesEditBack_data();
    void outOfMemoryInCuttingTakesEditBack();
    void outOfMemoryChild();
    void accessibleTextIsTheUsersText_data();
    void accessibleTextIsTheUsersText();
    void accessibleRowsAreTheRowsOnScreen();
    void accessibleEditsAsTheUserWould();
    void accessibleEventsInUsersOffsets();
};

void TestLargeText::initTestCase()
{
    // Before the first area, so that the areas' own handler passes its events on to this one.
    QAccessible::installUpdateHandler(recordTextEvent);
}

void TestLargeText::randomEditsKeepTheText_data()
{
    QTest::addColumn<int>("bound");
    QTest::addColumn<quint32>("firstSeed");
    QTest::addColumn<QFont>("font");
    // 0: a short text of short lines; else four lines of this length.
    QTest::addColumn<int>("lineLength");

    // Where a drop lands, and which rows Qt lays out, depends on the font's widths: the same
    // seeds under three fonts, one of them monospaced. (Seed 200 crashed in a drop, under each
    // of them, while the caret was set inside Qt's edit block.)
    const QFont sans(QStringLiteral("DejaVu Sans"), 9);
    const QFont mono(QStringLiteral("DejaVu Sans Mono"), 9);
    const QFont serif(QStringLiteral("DejaVu Serif"), 12);
    QTest::newRow("bound 1, sans") << 1 << 100u << sans << 0;
    QTest::newRow("bound 4, sans") << 4 << 200u << sans << 0;
    QTest::newRow("bound 4, monospaced") << 4 << 200u << mono << 0;
    QTest::newRow("bound 4, serif") << 4 << 200u << serif << 0;
    QTest::newRow("bound 9, serif") << 9 << 300u << serif << 0;
    QTest::newRow("the real bound, long lines, sans")
        << int(TextBlocks::kDefaultBound) << 400u << sans << 9000;
}

// Random edits through the area's own keys, against a plain string as the model. The seed and
// step of a failure are printed; CISTIC_SEED=N runs that seed alone, CISTIC_TRACE=1 prints
// every step.
void TestLargeText::randomEditsKeepTheText()
{
    QFETCH(int, bound);
    QFETCH(quint32, firstSeed);
    QFETCH(QFont, font);
    QFETCH(int, lineLength);
    QVERIFY2(QFontInfo(font).family() == font.family(),
             qPrintable(font.family() + " is not installed (./dev.sh deps installs it)"));

    const QList<QString> alphabet = {"a", "b", " ", "ž", QString(noBreakSpace),
                                     QString::fromUtf8("\xF0\x9F\x98\x80")};
    const int seedCount = qEnvironmentVariableIsSet("CISTIC_SEED") ? 1 : lineLength > 0 ? 4 : 12;
    const quint32 seed0 = qEnvironmentVariableIsSet("CISTIC_SEED")
                              ? quint32(qEnvironmentVariableIntValue("CISTIC_SEED"))
                              : firstSeed;
    for (quint32 seed = seed0; seed < seed0 + quint32(seedCount); ++seed) {
        QRandomGenerator random(seed);
        const auto randomText = [&](int maxLength, bool lineBreaks) {
            QString text;
            const int length = random.bounded(maxLength + 1);
            for (int i = 0; i < length; ++i) {
                if (lineBreaks && random.bounded(6) == 0)
                    text += QList<QString>{"\n", "\r\n", "\r"}.at(random.bounded(3));
                else
                    text += alphabet.at(random.bounded(alphabet.size()));
            }
            return text;
        };

        Area area;
        area.setBlockBound(bound);
        area.setFont(font);
        area.resize(120, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setFocus();
        QString model;
        if (lineLength == 0) {
            model = randomText(40, true);
        } else {
            for (int line = 0; line < 4; ++line) {
                for (int i = 0; i < lineLength; ++i)
                    model += alphabet.at(random.bounded(alphabet.size()));
                model += u'\n';
            }
        }
        area.setTextInBlocks(model);
        model = pastedText(model);
        // The texts the edits went through, for the undo and redo steps; an edit after an undo
        // drops the texts that were undone.
        QList<QString> history{model};
        qsizetype now = 0;

        // What each step starts from and says of itself: the selection before it (in the
        // model), where the cursor should be after it (-1: the step does not say), what was
        // done, and whether it was an edit.
        int step = 0;
        int start = 0;
        int end = 0;
        int cursorAfter = -1;
        QString action;
        bool edited = true;
        const auto replaceSelection = [&](const QString &text) {
            model.replace(start, end - start, text);
            cursorAfter = start + int(text.size());
        };
        const auto pairBefore = [&](int at) {
            return at >= 2 && model.at(at - 1).isLowSurrogate();
        };
        const auto pairAt = [&](int at) {
            return at + 1 < model.size() && model.at(at).isHighSurrogate();
        };
        // A random place where a cursor can rest: not inside a surrogate pair.
        const auto restingPlace = [&](int at) {
            at = std::clamp(at, 0, int(model.size()));
            return at > 0 && at < model.size() && model.at(at).isLowSurrogate() ? at - 1 : at;
        };
        const auto undoOrRedo = [&](bool undo) {
            // Qt merges some steps into one: the text must be one seen before (or after).
            action = undo ? "undo" : "redo";
            edited = false;
            QTest::keySequence(&area, undo ? QKeySequence::Undo : QKeySequence::Redo);
            const qsizetype found = undo ? history.lastIndexOf(area.logicalText(), now)
                                         : history.indexOf(area.logicalText(), now);
            QVERIFY2(found >= 0, qPrintable(QString("seed %1 step %2: %3 gave a text never seen")
                                                .arg(seed).arg(step).arg(action)));
            now = found;
            model = history.at(now);
        };
        // Each action does what the user does and updates the model as a plain area would; the
        // weight is how often it is picked.
        const struct
        {
            int weight;
            std::function<void()> run;
        } actions[] = {
            {2, [&] {
                 const QString c = alphabet.at(random.bounded(alphabet.size()));
                 action = "type " + c;
                 typeText(&area, c);
                 replaceSelection(c);
             }},
            {1, [&] {
                 action = "Enter";
                 QTest::keyClick(&area, Qt::Key_Return);
                 replaceSelection("\n");
             }},
            {1, [&] {
                 action = "Shift+Enter";
                 QTest::keyClick(&area, Qt::Key_Return, Qt::ShiftModifier);
                 replaceSelection("\n");
             }},
            {1, [&] {
                 action = "Backspace";
                 QTest::keyClick(&area, Qt::Key_Backspace);
                 if (start != end) {
                     replaceSelection({});
                 } else if (start > 0) {
                     cursorAfter = start - (pairBefore(start) ? 2 : 1);
                     model.remove(cursorAfter, pairBefore(start) ? 2 : 1);
                 }
             }},
            {1, [&] {
                 action = "Delete";
                 QTest::keyClick(&area, Qt::Key_Delete);
                 cursorAfter = start;
                 if (start != end)
                     replaceSelection({});
                 else if (start < model.size())
                     model.remove(start, pairAt(start) ? 2 : 1);
             }},
            {2, [&] {
                 const QString text = randomText(random.bounded(2) ? 3 : 30, random.bounded(2));
                 action = "paste " + text.toUtf8().toPercentEncoding();
                 QGuiApplication::clipboard()->setText(text);
                 QTest::keySequence(&area, QKeySequence::Paste);
                 replaceSelection(pastedText(text));
             }},
            {1, [&] {
                 // Text dragged in from another program, dropped where the cursor is.
                 const QString text = randomText(12, true);
                 action = "drop " + text.toUtf8().toPercentEncoding() + " at "
                          + QString::number(end);
                 QTextCursor at(area.document());
                 at.setPosition(area.documentPosition(end));
                 const QPoint point = area.cursorRect(at).center();
                 QMimeData data;
                 data.setText(text);
                 QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
                 QApplication::sendEvent(area.viewport(), &enter);
                 QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
                 QApplication::sendEvent(area.viewport(), &drop);
                 // The drop lands where the point is, which may be either side of a joint.
                 const int landed = logicalPosition(area, area.textCursor().position())
                                    - int(pastedText(text).size());
                 model.insert(landed, pastedText(text));
             }},
            {1, [&] {
                 // A screen reader's edit, through the accessible interface.
                 const QString text = randomText(6, true);
                 const int from = restingPlace(random.bounded(int(model.size()) + 1));
                 const int to = restingPlace(from + random.bounded(4));
                 action = QString("accessible replace %1..%2 with %3")
                              .arg(from).arg(to).arg(text.toUtf8().toPercentEncoding());
                 QAccessible::queryAccessibleInterface(&area)->editableTextInterface()->replaceText(
                     from, to, text);
                 model.replace(from, to - from, pastedText(text));
             }},
            {1, [&] {
                 action = "cut";
                 QTest::keySequence(&area, QKeySequence::Cut);
                 if (start != end) {
                     QCOMPARE(QGuiApplication::clipboard()->text(), model.mid(start, end - start));
                     replaceSelection({});
                 }
             }},
            {1, [&] {
                 action = "copy";
                 edited = false;
                 QTest::keySequence(&area, QKeySequence::Copy);
                 if (start != end)
                     QCOMPARE(QGuiApplication::clipboard()->text(), model.mid(start, end - start));
             }},
            {1, [&] { undoOrRedo(true); }},
            {1, [&] { undoOrRedo(false); }},
            {2, [&] {
                 const int anchor = restingPlace(random.bounded(int(model.size()) + 1));
                 const int position = restingPlace(anchor + random.bounded(-8, 9));
                 action = QString("select %1..%2").arg(anchor).arg(position);
                 edited = false;
                 select(area, anchor, position);
                 QCOMPARE(logicalPosition(area, area.textCursor().position()), position);
             }},
            {1, [&] {
                 const bool right = random.bounded(2);
                 const bool shift = random.bounded(2);
                 action = QString(right ? "Right" : "Left") + (shift ? " with Shift" : "");
                 edited = false;
                 const int before = logicalPosition(area, area.textCursor().position());
                 QTest::keyClick(&area, right ? Qt::Key_Right : Qt::Key_Left,
                                 shift ? Qt::ShiftModifier : Qt::NoModifier);
                 const int after = logicalPosition(area, area.textCursor().position());
                 // One character, whatever the blocks; a collapsed selection may jump to its
                 // edge instead.
                 if (shift || start == end) {
                     const int expected =
                         right ? std::min(int(model.size()), before + (pairAt(before) ? 2 : 1))
                               : std::max(0, before - (pairBefore(before) ? 2 : 1));
                     QVERIFY2(after == expected,
                              qPrintable(QString("seed %1 step %2: %3 from %4 went to %5")
                                             .arg(seed).arg(step).arg(action).arg(before)
                                             .arg(after)));
                 }
             }},
            {1, [&] {
                 const QList<Qt::Key> keys = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                              Qt::Key_End};
                 const Qt::Key key = keys.at(random.bounded(keys.size()));
                 action = "key " + QString::number(key);
                 edited = false;
                 QTest::keyClick(&area, key,
                                 random.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
             }},
        };
        int totalWeight = 0;
        for (const auto &candidate : actions)
            totalWeight += candidate.weight;

        for (step = 0; step < 150; ++step) {
            const QString blocksBefore = blockDump(area);
            const QString modelBefore = model;
            const QTextCursor cursor = area.textCursor();
            start = logicalPosition(area, cursor.selectionStart());
            end = logicalPosition(area, cursor.selectionEnd());
            cursorAfter = -1;
            edited = true;
            int pick = random.bounded(totalWeight);
            for (const auto &candidate : actions) {
                if (pick < candidate.weight) {
                    candidate.run();
                    break;
                }
                pick -= candidate.weight;
            }
            if (QTest::currentTestFailed())
                return;
            if (edited && model != history.at(now)) {
                history.resize(now + 1);
                history.append(model);
                now = history.size() - 1;
            }

            const QString where = QString("seed %1 step %2 (%3 at %4..%5 in %6, gave %7)")
                                      .arg(seed).arg(step).arg(action).arg(start).arg(end)
                                      .arg(blocksBefore, blockDump(area));
            if (qEnvironmentVariableIsSet("CISTIC_TRACE"))
                qDebug().noquote() << where;
            QVERIFY2(area.logicalText() == model,
                     qPrintable(where + ": area holds «" + visible(area.logicalText())
                                + "», model «" + visible(model) + "»"));
            if (cursorAfter >= 0) {
                QVERIFY2(logicalPosition(area, area.textCursor().position()) == cursorAfter,
                         qPrintable(where + ": cursor not where the edit ended"));
            }
            // Where the user edits, the blocks are cut again. (An undo can bring back blocks
            // as they were before a cutting that Qt recorded as a step of its own; the text is
            // right all the same.)
            const int caret = area.textCursor().position();
            QVERIFY2(!edited || model == modelBefore
                         || TextBlocks::isNormal(area.document(), caret, caret, bound),
                     qPrintable(where + ": blocks not within the bound"));
            for (const int position : {area.textCursor().anchor(), area.textCursor().position()}) {
                const int logical = logicalPosition(area, position);
                QVERIFY2(logical == 0 || logical == model.size()
                             || !model.at(logical).isLowSurrogate(),
                         qPrintable(where + ": cursor inside a character"));
            }
            QVERIFY2(area.lineList() == modelLines(model), qPrintable(where + ": line list"));
            // The joint index has followed every change.
            TextBlocks::JointIndex joints;
            joints.reset(area.document());
            QVERIFY2(joints.starts() == area.joints().starts(),
                     qPrintable(where + ": joint index"));
        }
    }
}

void TestLargeText::longLinesAreCut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("bound");

    QTest::newRow("words") << QString("slovo ").repeated(50) << 20;
    QTest::newRow("no space in reach") << QString("x").repeated(100) << 16;
    QTest::newRow("surrogate pairs")
        << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(30) << 7;
    QTest::newRow("combining marks") << QString::fromUtf8("e\xCC\x8C").repeated(30) << 7;
    // A family: man, woman, girl and boy joined by U+200D, eleven units.
    QTest::newRow("emoji joined by U+200D")
        << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                             "\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6")
               .repeated(10)
        << 16;
    QTest::newRow("no-break spaces") << (QString("v") + noBreakSpace + "lese ").repeated(30)
                                     << 12;
}

// A joint sits after a space where one is within reach, so that the line reads like word
// wrap, and never inside a character.
void TestLargeText::longLinesAreCut()
{
    QFETCH(QString, line);
    QFETCH(int, bound);

    PlainTextArea area;
    area.setBlockBound(bound);
    area.setTextInBlocks(line + "\nkonec");
    QCOMPARE(area.logicalText(), line + "\nkonec");
    QVERIFY(area.blockCount() > line.size() / bound);
    const bool hasSpaces = line.contains(u' ');
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY(block.length() - 1 <= bound);
        if (!TextBlocks::isJoint(block.next()))
            continue;
        const QString text = block.text();
        if (hasSpaces)
            QVERIFY2(text.endsWith(u' '), qPrintable(text));
        QVERIFY(!text.back().isHighSurrogate());
        QVERIFY(!block.next().text().front().isMark());
        // What the user sees as one character stays in one block.
        const QString around = text + block.next().text();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, around);
        graphemes.setPosition(text.size());
        QVERIFY2(graphemes.isAtBoundary(), qPrintable(blockDump(area)));
    }
    QVERIFY(!TextBlocks::isJoint(area.document()->lastBlock()));
}

void TestLargeText::copyAndDragCarryTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    const QString prose = QString("Kůň") + noBreakSpace + "a" + noBreakSpace + "čaj ";
    QTest::newRow("whole long line") << prose.repeated(10) << 0 << int(prose.size()) * 10;
    QTest::newRow("across one joint") << prose.repeated(3) << 5 << 20;
    QTest::newRow("lines and joints") << prose.repeated(3) + "\n\n" + prose.repeated(2) << 3
                                      << int(prose.size()) * 5;
    QTest::newRow("line separator") << QString("ab") + QChar(QChar::LineSeparator) + "cd" << 1
                                    << 4;
}

void TestLargeText::copyAndDragCarryTheText()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);

    Area area;
    area.setBlockBound(6);
    area.setTextInBlocks(text);
    select(area, from, to);
    const QString plain = pastedText(text).replace(QChar::LineSeparator, u'\n');
    const QString expected = plain.mid(from, to - from);

    const std::unique_ptr<QMimeData> dragged(area.createMimeDataFromSelection());
    QCOMPARE(dragged->formats(), QStringList{"text/plain"});
    QCOMPARE(dragged->text(), expected);
    area.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QTest::keySequence(&area, QKeySequence::Cut);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(area.logicalText(), QString(plain).remove(from, to - from));
}

// Each press moves over exactly one character, joint or no joint, both ways.
void TestLargeText::leftRightCrossJointInOneStep()
{
    PlainTextArea area;
    area.setBlockBound(3);
    const QString text = "abc def ghi\njkl mno";
    area.setTextInBlocks(text);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(area.blockCount() > 4);

    for (int i = 1; i <= text.size(); ++i) {
        QTest::keyClick(&area, Qt::Key_Right);
        QCOMPARE(logicalPosition(area, area.textCursor().position()), i);
    }
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        QTest::keyClick(&area, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(logicalPosition(area, area.textCursor().position()), i);
        // The X11 primary selection, where there is one, follows every step.
        if (QGuiApplication::clipboard()->supportsSelection())
            QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), text.mid(i));
    }
    QCOMPARE(area.textCursor().selectedText().size(), text.size() + area.blockCount() - 2);
}

void TestLargeText::keysNextToJoint_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("result");

    // "abcd efgh" with bound 5: "abcd " and the joint block "efgh"; the cursor at the joint.
    QTest::newRow("Backspace deletes the space") << QKeySequence(Qt::Key_Backspace)
                                                 << "abcdefgh";
    QTest::newRow("Delete deletes the e") << QKeySequence(QKeySequence::Delete) << "abcd fgh";
    QTest::newRow("Enter breaks the line") << QKeySequence(Qt::Key_Return) << "abcd \nefgh";
    QTest::newRow("typing goes in") << QKeySequence(Qt::Key_X) << "abcd xefgh";
    QTest::newRow("word before goes") << QKeySequence(QKeySequence::DeleteStartOfWord)
                                      << "efgh";
    QTest::newRow("word after goes") << QKeySequence(QKeySequence::DeleteEndOfWord) << "abcd ";
}

void TestLargeText::keysNextToJoint()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, result);

    for (const bool atEndOfFirst : {false, true}) {
        PlainTextArea area;
        area.setBlockBound(5);
        area.setTextInBlocks("abcd efgh");
        QCOMPARE(area.blockCount(), 2);
        QTextCursor cursor = area.textCursor();
        cursor.setPosition(atEndOfFirst ? 5 : 6);
        area.setTextCursor(cursor);
        if (keys == QKeySequence(Qt::Key_X))
            QTest::keyClicks(&area, "x");
        else
            QTest::keySequence(&area, keys);
        QCOMPARE(area.logicalText(), result);
        QVERIFY(TextBlocks::isNormal(area.document(), 0, area.document()->characterCount() - 1,
                                 area.blockBound()));
        area.undo();
        QCOMPARE(area.logicalText(), QString("abcd efgh"));
        area.redo();
        QCOMPARE(area.logicalText(), result);
    }
}

void TestLargeText::wordMovesAsInPlainArea_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("words") << "abcd efgh ijkl\nmnop qrst uvwx yz";
    // Joints inside words, where no space is within reach.
    QTest::newRow("no spaces") << "TSnfsoeVDFRtkwglvmiFsj konec\nhttps://example.cz/a_b?c=d";
}

// Word by word, the cursor stops where it stops in a plain text area: never twice at a joint,
// never inside a word; double click and word deletion take the same words.
void TestLargeText::wordMovesAsInPlainArea()
{
    QFETCH(QString, text);

    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks(text);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QVERIFY(area.blockCount() > plain.blockCount());
    for (const auto &[keys, start] : {std::pair{QKeySequence::MoveToNextWord, 0},
                                      std::pair{QKeySequence::MoveToPreviousWord, -1},
                                      std::pair{QKeySequence::SelectNextWord, 0},
                                      std::pair{QKeySequence::SelectPreviousWord, -1}}) {
        plain.moveCursor(start == 0 ? QTextCursor::Start : QTextCursor::End);
        area.moveCursor(start == 0 ? QTextCursor::Start : QTextCursor::End);
        for (int press = 0; press < 12; ++press) {
            QTest::keySequence(&plain, keys);
            QTest::keySequence(&area, keys);
            QCOMPARE(logicalPosition(area, area.textCursor().position()),
                     plain.textCursor().position());
        }
    }

    for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
    }
    // In the area, the position after a joint: where the character is on screen.
    const auto documentPositionIn = [&](QPlainTextEdit *editor, int offset) {
        return editor == &area ? area.documentPosition(offset) : offset;
    };
    for (int offset = 0; offset < text.size(); offset += 3) {
        // On a letter: a click on a space or a mark takes the word beside it, left or right
        // as the glyph's width has it.
        if (!text.at(offset).isLetterOrNumber())
            continue;
        QStringList doubleClicked;
        QStringList afterDeletion;
        for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
            QTextCursor cursor(editor->document());
            cursor.setPosition(documentPositionIn(editor, offset));
            const QPoint point = editor->cursorRect(cursor).center() + QPoint(1, 0);
            QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, point);
            doubleClicked << TextBlocks::logicalText(editor->document(),
                                                     editor->textCursor().selectionStart(),
                                                     editor->textCursor().selectionEnd());
            for (const auto keys :
                 {QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord}) {
                cursor.setPosition(documentPositionIn(editor, offset));
                editor->setTextCursor(cursor);
                QTest::keySequence(editor, keys);
                afterDeletion << TextBlocks::logicalText(editor->document(), 0,
                                                         editor->document()->characterCount() - 1);
                editor->undo();
                cursor = editor->textCursor();
            }
        }
        QVERIFY2(doubleClicked.at(0) == doubleClicked.at(1),
                 qPrintable(QString("offset %1: %2").arg(offset).arg(doubleClicked.join(" | "))));
        QCOMPARE(afterDeletion.mid(0, 2), afterDeletion.mid(2, 2));
        QCOMPARE(area.logicalText(), text);
    }
}

// A triple click selects the whole line, as in a plain area, however many blocks hold it; the
// X11 primary selection (where there is one) follows.
void TestLargeText::tripleClickSelectsTheLine()
{
    const QString text = "abcd efgh ijkl mnop\nqrst";
    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks(text);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
        editor->resize(300, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // On the second row of the line.
        QTextCursor cursor(editor->document());
        cursor.setPosition(editor == &area ? documentPosition(area, 7) : 7);
        const QPoint point = editor->cursorRect(cursor).center();
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, point);
        editor->copy();
        QCOMPARE(visible(QGuiApplication::clipboard()->text()), visible("abcd efgh ijkl mnop\n"));
        if (QGuiApplication::clipboard()->supportsSelection()) {
            QCOMPARE(visible(QGuiApplication::clipboard()->text(QClipboard::Selection)),
                     visible("abcd efgh ijkl mnop\n"));
        }
    }
    QVERIFY(area.blockCount() > 3);
}

// In a line of one word, 20,000 letters at the real bound: a double click selects the word
// without moving the view, and a third click the line, with the caret after it in view, as in
// a plain area.
void TestLargeText::clicksInAWordLongerThanABlock()
{
    const QString word = QString("abcdefghij").repeated(2000);
    const QString text = "xy\n" + word + "\nkonec";
    PlainTextArea area;
    area.setTextInBlocks(text);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QVERIFY(area.blockCount() > plain.blockCount());
    for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
        editor->resize(300, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QTextCursor cursor(editor->document());
        cursor.setPosition(5);
        const QPoint point = editor->cursorRect(cursor).center() + QPoint(1, 0);
        const int top = editor->verticalScrollBar()->value();
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, point);
        const QTextCursor selected = editor->textCursor();
        QCOMPARE(TextBlocks::logicalText(editor->document(), selected.selectionStart(),
                                         selected.selectionEnd()),
                 word);
        QVERIFY2(editor->verticalScrollBar()->value() == top, editor == &area ? "area" : "plain");
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, point);
        const QTextCursor line = editor->textCursor();
        QCOMPARE(TextBlocks::logicalText(editor->document(), line.selectionStart(),
                                         line.selectionEnd()),
                 word + "\n");
        QVERIFY(editor->viewport()->rect().contains(editor->cursorRect().center()));
    }
}

void TestLargeText::dragsAfterDoubleAndTripleClick_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("clickAt");
    QTest::addColumn<int>("dragTo");

    // With bound 5, joints before "e", "i", "m", "u" (in the first two lines) and inside the
    // spaceless word.
    const QString lines = "abcd efgh ijkl mnop\nqrst uvwx\nyz";
    QTest::newRow("triple click, drag down") << lines << 3 << 6 << 21;
    QTest::newRow("triple click, drag up") << lines << 3 << 27 << 1;
    QTest::newRow("triple click, drag within the line") << lines << 3 << 6 << 16;
    QTest::newRow("double click, drag right") << lines << 2 << 6 << 12;
    QTest::newRow("double click, drag left") << lines << 2 << 12 << 1;
    const QString spaceless = "abcdefghijklmnopq rst uvw";
    QTest::newRow("double click in a spaceless word, drag within it") << spaceless << 2 << 2 << 8;
    QTest::newRow("double click in a spaceless word, drag past it") << spaceless << 2 << 2 << 19;
    QTest::newRow("double click, drag back into a spaceless word") << spaceless << 2 << 23 << 8;
}

// A drag after a double or a triple click extends the selection by whole words or lines, as a
// plain area does on the same text, joints or not.
void TestLargeText::dragsAfterDoubleAndTripleClick()
{
    QFETCH(QString, text);
    QFETCH(int, clicks);
    QFETCH(int, clickAt);
    QFETCH(int, dragTo);

    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks(text);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QVERIFY(area.blockCount() > plain.blockCount());
    QStringList selected;
    for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
        editor->resize(400, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // The middle of the character at a logical offset.
        const auto pointAt = [&](int offset) {
            QTextCursor cursor(editor->document());
            cursor.setPosition(editor == &area ? area.documentPosition(offset) : offset);
            const QRect before = editor->cursorRect(cursor);
            cursor.movePosition(QTextCursor::NextCharacter);
            return QPoint((before.left() + editor->cursorRect(cursor).left()) / 2,
                          before.center().y());
        };
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, editor->viewport()->mapToGlobal(at), button, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(editor->viewport(), &event);
        };
        const QPoint from = pointAt(clickAt);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, from, Qt::LeftButton, Qt::LeftButton);
        if (clicks == 3) {
            send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        }
        send(QEvent::MouseMove, pointAt(dragTo), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pointAt(dragTo), Qt::LeftButton, Qt::NoButton);
        selected << visible(TextBlocks::logicalText(editor->document(),
                                                    editor->textCursor().selectionStart(),
                                                    editor->textCursor().selectionEnd()));
    }
    QCOMPARE(selected.at(0), selected.at(1));
}

// End goes to the end of the row on screen, before the space the row ends with, at a joint as
// at an ordinary wrap.
void TestLargeText::endStopsBeforeTheRowsSpace()
{
    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks("abcd efgh");
    area.resize(300, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QTest::keyClick(&area, Qt::Key_Right);
    QTest::keyClick(&area, Qt::Key_End);
    QCOMPARE(logicalPosition(area, area.textCursor().position()), 4);
    QTest::keyClicks(&area, "x");
    QCOMPARE(area.logicalText(), QString("abcdx efgh"));
    // The last row of the line ends at its end.
    QTest::keyClick(&area, Qt::Key_Down);
    QTest::keyClick(&area, Qt::Key_End);
    QCOMPARE(logicalPosition(area, area.textCursor().position()), 10);
}

// A selection from a block's start into a joint block, replaced by Qt's own code (here an input
// method's text): Qt gives the rest the joint block's format, which would join it to the line
// before.
void TestLargeText::qtReplacingSelectionKeepsLines()
{
    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks("ab\nabcd efgh");
    QCOMPARE(area.blockCount(), 3);
    QTextCursor cursor = area.textCursor();
    cursor.setPosition(3);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    area.setTextCursor(cursor);
    QInputMethodEvent event;
    event.setCommitString("X");
    QApplication::sendEvent(&area, &event);
    QCOMPARE(area.logicalText(), QString("ab\nXfgh"));
}

void TestLargeText::dropsKeepLines_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("dropped");

    // "abcd efgh ijkl" with bound 5: joints before "e" (5) and "i" (10).
    QTest::newRow("at a joint") << 5 << "X";
    QTest::newRow("before a joint") << 4 << "XY\nZ";
    QTest::newRow("after a joint") << 6 << "long text with\r\nlines";
    QTest::newRow("at the end") << 14 << "\n";
}

// Text dropped from outside, or dragged from the other area (a copy), goes in where it is
// dropped, as in a plain area; the blocks are cut again, and undo takes it back.
void TestLargeText::dropsKeepLines()
{
    QFETCH(int, at);
    QFETCH(QString, dropped);

    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    for (PlainTextArea *area : {window.memo1, window.memo2})
        area->setBlockBound(5);
    const QString text = "abcd efgh ijkl";
    window.memo2->setTextInBlocks(text);
    // From the other area: its selection, as a drag carries it (the data of a copy).
    window.memo1->setTextInBlocks("aa " + dropped + " bb");
    select(*window.memo1, 3, 3 + int(pastedText(dropped).size()));
    window.memo1->copy();
    auto fromOtherArea = std::make_unique<QMimeData>();
    fromOtherArea->setText(QGuiApplication::clipboard()->text());
    QMimeData fromOutside;
    fromOutside.setText(dropped);

    for (QMimeData *data : {&fromOutside, fromOtherArea.get()}) {
        PlainTextArea &area = *window.memo2;
        area.setTextInBlocks(text);
        QVERIFY(dropAt(area, documentPosition(area, at), data));

        const QString expected = QString(text).insert(at, pastedText(dropped));
        QCOMPARE(visible(area.logicalText()), visible(expected));
        QVERIFY2(TextBlocks::isNormal(area.document(), 0, area.document()->characterCount() - 1,
                                      area.blockBound()),
                 qPrintable(blockDump(area)));
        QCOMPARE(logicalPosition(area, area.textCursor().position()),
                 at + int(pastedText(dropped).size()));
        // The drop and the re-cutting after it are one undo step.
        area.undo();
        QCOMPARE(area.logicalText(), text);
        QVERIFY(!area.document()->isUndoAvailable());
    }
    // A copy leaves the source as it was.
    QCOMPARE(window.memo1->logicalText(), "aa " + pastedText(dropped) + " bb");
}

void TestLargeText::dragMovesKeepLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("target");

    // With bound 5: "abcd " | +"efgh " | +"ijkl", and "ab" | "cdefg" | +"hij".
    const QString words = "abcd efgh ijkl";
    QTest::newRow("a piece, later in the line") << words << 5 << 9 << 12;
    QTest::newRow("from a joint block's start over a joint, back") << words << 5 << 12 << 1;
    QTest::newRow("over a joint, to the end") << words << 3 << 7 << 14;
    // Qt's removal gives what is left the format of the joint block: the line break goes.
    QTest::newRow("from a line's start over a joint, back") << "ab\ncdefghij" << 3 << 9 << 1;
}

// Text dragged to another place in the area, or into the other area, moves there as in a
// plain area; both areas' blocks are cut again, and each area's part is one undo step.
void TestLargeText::dragMovesKeepLines()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, target);

    const QString moved = text.mid(from, to - from);
    const auto checkBlocks = [](PlainTextArea &area) {
        QVERIFY2(TextBlocks::isNormal(area.document(), 0, area.document()->characterCount() - 1,
                                      area.blockBound()),
                 qPrintable(blockDump(area)));
        TextBlocks::JointIndex joints;
        joints.reset(area.document());
        QVERIFY(joints.starts() == area.joints().starts());
    };

    // Within the area.
    {
        Area area;
        area.setBlockBound(5);
        area.setTextInBlocks(text);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        select(area, from, to);
        area.movedAway = area.textCursor();
        const std::unique_ptr<QMimeData> data(area.createMimeDataFromSelection());
        QVERIFY(dropAt(area, documentPosition(area, target), data.get()));
        QString expected = text;
        expected.remove(from, to - from);
        const int landed = target > to ? target - (to - from) : target;
        expected.insert(landed, moved);
        QCOMPARE(visible(area.logicalText()), visible(expected));
        QCOMPARE(logicalPosition(area, area.textCursor().position()), landed + moved.size());
        checkBlocks(area);
        area.undo();
        QCOMPARE(area.logicalText(), text);
        QVERIFY(!area.document()->isUndoAvailable());
    }
    // Into the other area: the target takes the drop, then the source removes the dragged
    // text, as Qt's drag does once the drop is over (with the removal the context menu's
    // Delete makes, inside the same kind of edit of Qt's).
    {
        Window window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        for (PlainTextArea *area : {window.memo1, window.memo2}) {
            area->setBlockBound(5);
            area->setTextInBlocks(text);
        }
        select(*window.memo1, from, to);
        auto data = std::make_unique<QMimeData>();
        window.memo1->copy();
        data->setText(QGuiApplication::clipboard()->text());
        QVERIFY(dropAt(*window.memo2, documentPosition(*window.memo2, target), data.get()));
        QVERIFY(chooseFromMenu(*window.memo1, "edit-delete"));
        QCOMPARE(window.memo1->logicalText(), QString(text).remove(from, to - from));
        QCOMPARE(window.memo2->logicalText(), QString(text).insert(target, moved));
        checkBlocks(*window.memo1);
        checkBlocks(*window.memo2);
        for (PlainTextArea *area : {window.memo1, window.memo2}) {
            area->undo();
            QCOMPARE(area->logicalText(), text);
        }
    }
}

void TestLargeText::contextMenuEditsKeepLines_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");

    // "ab\ncdefghij" with bound 4; "cdefg" selected, from a block's start into a joint block.
    QTest::newRow("Cut") << "edit-cut" << "ab\nhij";
    QTest::newRow("Delete") << "edit-delete" << "ab\nhij";
    QTest::newRow("Paste over it") << "edit-paste" << "ab\nX\nYhij";
}

// The area's context menu edits through Qt's own code, as its keys do not.
void TestLargeText::contextMenuEditsKeepLines()
{
    QFETCH(QString, action);
    QFETCH(QString, result);

    PlainTextArea area;
    area.setBlockBound(4);
    area.setTextInBlocks("ab\ncdefghij");
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    select(area, 3, 8);
    QGuiApplication::clipboard()->setText("X\nY");

    QVERIFY(chooseFromMenu(area, action));
    QCOMPARE(visible(area.logicalText()), visible(result));
    QVERIFY2(TextBlocks::isNormal(area.document(), 0, area.document()->characterCount() - 1,
                                  area.blockBound()),
             qPrintable(blockDump(area)));
    // The menu's edit and the re-cutting after it are one undo step.
    area.undo();
    QCOMPARE(visible(area.logicalText()), visible("ab\ncdefghij"));
    QVERIFY(!area.document()->isUndoAvailable());
}

// Ten million one-character lines would be ten million blocks; past a count, short lines
// share blocks, and the text and line list stay the same.
void TestLargeText::manyShortLinesShareBlocks()
{
    const QString text = QString("ž\n").repeated(TextBlocks::kPackedLineCount) + "\n\nkonec\n"
           + QString("y").repeated(50);
    PlainTextArea area;
    area.setBlockBound(40);
    area.setTextInBlocks(text);
    QVERIFY(area.blockCount() < TextBlocks::kPackedLineCount / 5);
    QCOMPARE(area.logicalText(), text);
    QVERIFY(area.lineList() == modelLines(text));

    // Pasted the same way.
    QGuiApplication::clipboard()->setText(text);
    area.selectAll();
    area.paste();
    QVERIFY(area.blockCount() < TextBlocks::kPackedLineCount / 5);
    QCOMPARE(area.logicalText(), text);
}

void TestLargeText::handlersReadAndWriteAcrossJoints_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QString>("stripped");

    const QString line = QString("Příliš žluťoučký kůň ").repeated(5);
    const QString plain = QString("Prilis zlutoucky kun ").repeated(5);
    QTest::newRow("one long line") << line << line + "\n" << plain + "\n";
    QTest::newRow("long lines, empty line")
        << line + "\n\n" + line + "\n" << line + line + "\n" << plain + "\n\n" + plain + "\n";
    QTest::newRow("joint right before the end") << line + "ř" << line + "ř\n"
                                                << plain + "r\n";
    QTest::newRow("byte-order mark kept")
        << QString(QChar(0xFEFF)) + "č" << QString(QChar(0xFEFF)) + "č\n"
        << QString(QChar(0xFEFF)) + "c\n";
}

void TestLargeText::handlersReadAndWriteAcrossJoints()
{
    QFETCH(QString, source);
    QFETCH(QString, joined);
    QFETCH(QString, stripped);

    Window window;
    window.memo1->setBlockBound(8);
    window.memo2->setBlockBound(8);
    QGuiApplication::clipboard()->setText(source);
    window.memo1->paste();
    QVERIFY(window.memo1->blockCount() > source.size() / 8);

    window.combo->setCurrentText(QString::fromUtf8(cistic::kDeleteMode));
    QTest::mouseClick(window.button1, Qt::LeftButton);
    QCOMPARE(window.memo2->logicalText(), joined);
    QVERIFY(window.memo2->blockCount() > joined.size() / 8);
    QVERIFY(!window.memo2->document()->isUndoAvailable());
    QTest::mouseClick(window.button2, Qt::LeftButton);
    QCOMPARE(window.memo2->logicalText(), stripped);
    QCOMPARE(window.memo1->logicalText(), source);
}

// Runs outOfMemoryChild in a child process with little address space; the sanitizers reserve
// far more address space than any limit that would make a click fail.
void TestLargeText::outOfMemoryLeavesWindowWorking()
{
#if !defined(Q_OS_LINUX)
    QSKIP("needs setrlimit and /proc; Windows limits memory by job objects, which Wine ignores");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer needs more address space than the limit leaves");
#else
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CISTIC_OUT_OF_MEMORY_CHILD", "1");
    // A crash would start gdb for a stack trace, in the child's little address space.
    environment.insert("QTEST_DISABLE_STACK_DUMP", "1");
    child.setProcessEnvironment(environment);
    // Threads take their stacks from the address space too: with the default 8 MB each, the
    // painting threads Qt starts could not start, and Qt would wait for them for ever.
    child.setChildProcessModifier([] {
        const rlimit stack{1 << 20, 1 << 20};
        setrlimit(RLIMIT_STACK, &stack);
    });
    child.start(QCoreApplication::applicationFilePath(), {"outOfMemoryChild"});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output + child.readAllStandardError()));
    QVERIFY2(output.contains("PASS   : TestLargeText::outOfMemoryChild()"), qPrintable(output));
#endif
}

// Every kind of edit that can cut or join blocks, on "ab\ncdefghij" with bound 4, from a
// selection (anchor and position, in the text the user knows).
void addEditRows()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<std::function<void(PlainTextArea &)>>("edit");

    using Edit = std::function<void(PlainTextArea &)>;
    // "ab\ncdefghij" with bound 4 is "ab" | "cdef" | +"ghij": a joint between "f" and "g" (7).
    QTest::newRow("Backspace joining two lines")
        << 3 << 3 << Edit([](PlainTextArea &area) { QTest::keyClick(&area, Qt::Key_Backspace); });
    QTest::newRow("Delete joining two lines")
        << 2 << 2 << Edit([](PlainTextArea &area) { QTest::keyClick(&area, Qt::Key_Delete); });
    QTest::newRow("typing into a full block")
        << 5 << 5 << Edit([](PlainTextArea &area) { typeText(&area, "X"); });
    QTest::newRow("Enter at a joint") << 7 << 7
                                      << Edit([](PlainTextArea &area) { QTest::keyClick(&area, Qt::Key_Return); });
    QTest::newRow("paste over a selection") << 3 << 8 << Edit([](PlainTextArea &area) {
        QGuiApplication::clipboard()->setText("X\nYZ");
        QTest::keySequence(&area, QKeySequence::Paste);
    });
    QTest::newRow("menu Paste") << 3 << 8 << Edit([](PlainTextArea &area) {
        QGuiApplication::clipboard()->setText("XYZ");
        QVERIFY(chooseFromMenu(area, "edit-paste"));
    });
    QTest::newRow("menu Cut") << 3 << 8 << Edit([](PlainTextArea &area) {
        QVERIFY(chooseFromMenu(area, "edit-cut"));
    });
    QTest::newRow("menu Delete") << 3 << 8 << Edit([](PlainTextArea &area) {
        QVERIFY(chooseFromMenu(area, "edit-delete"));
    });
    QTest::newRow("drop") << 0 << 0 << Edit([](PlainTextArea &area) {
        QMimeData data;
        data.setText("XYZW\nV");
        QVERIFY(dropAt(area, documentPosition(area, 5), &data));
    });
    QTest::newRow("input method over a selection") << 3 << 8 << Edit([](PlainTextArea &area) {
        QInputMethodEvent event;
        event.setCommitString("XYZ");
        QApplication::sendEvent(&area, &event);
    });
    QTest::newRow("accessible edit") << 0 << 0 << Edit([](PlainTextArea &area) {
        QAccessible::queryAccessibleInterface(&area)->editableTextInterface()->replaceText(
            3, 8, "X\nYZW");
    });
}

void TestLargeText::outOfMemoryInCuttingTakesEditBack_data()
{
    addEditRows();
}

void TestLargeText::everyEditIsOneUndoStep_data()
{
    addEditRows();
}

// Each edit, with the cutting after it, is one undo step: one undo takes all of it back, one
// redo brings it again.
void TestLargeText::everyEditIsOneUndoStep()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(std::function<void(PlainTextArea &)>, edit);

    const QString text = "ab\ncdefghij";
    Area area;
    area.setBlockBound(4);
    area.setTextInBlocks(text);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setFocus();
    select(area, anchor, position);
    edit(area);
    const QString edited = area.logicalText();
    QVERIFY(edited != text);
    QVERIFY2(TextBlocks::isNormal(area.document(), 0, area.document()->characterCount() - 1,
                                  area.blockBound()),
             qPrintable(blockDump(area)));
    area.undo();
    QCOMPARE(visible(area.logicalText()), visible(text));
    QVERIFY(!area.document()->isUndoAvailable());
    area.redo();
    QCOMPARE(visible(area.logicalText()), visible(edited));
}

void TestLargeText::undoStepsAsInPlainArea_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bound");
    // The selection the keys start from, in the text the user knows.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<std::function<void(QPlainTextEdit &)>>("keys");
    // Undone from the context menu rather than by Ctrl+Z.
    QTest::addColumn<bool>("byMenu");

    using Keys = std::function<void(QPlainTextEdit &)>;
    const auto press = [](Qt::Key key, int times) {
        return Keys([key, times](QPlainTextEdit &editor) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(&editor, key);
        });
    };
    const auto type = [](const QString &letters) {
        return Keys([letters](QPlainTextEdit &editor) {
            // A key per character, a surrogate pair one key.
            for (qsizetype i = 0; i < letters.size(); ++i) {
                const qsizetype length = letters.at(i).isHighSurrogate() ? 2 : 1;
                typeText(&editor, letters.mid(i, length));
                i += length - 1;
            }
        });
    };
    const auto then = [](const Keys &first, const Keys &second) {
        return Keys([first, second](QPlainTextEdit &editor) {
            first(editor);
            second(editor);
        });
    };
    // Bound 5: "abcde" | +"fghij" | +"klmno" | +"pqrst": joints before "f", "k" and "p".
    const QString letters = "abcdefghijklmnopqrst";
    QTest::newRow("three Deletes across a joint")
        << letters << 5 << 4 << 4 << press(Qt::Key_Delete, 3) << false;
    QTest::newRow("three Backspaces across a joint")
        << letters << 5 << 6 << 6 << press(Qt::Key_Backspace, 3) << false;
    QTest::newRow("Deletes, then Backspaces, across joints")
        << letters << 5 << 9 << 9 << then(press(Qt::Key_Delete, 3), press(Qt::Key_Backspace, 3))
        << false;
    QTest::newRow("Deletes across a line break")
        << "abcd efgh\nijkl" << 5 << 8 << 8 << press(Qt::Key_Delete, 3) << false;
    // Bound 3: "ab😀" | +"😀cd" | +" e", a character of two units on either side of a joint.
    const QString pairs = QString::fromUtf8("ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                            "cd e");
    QTest::newRow("Backspaces over surrogate pairs across a joint")
        << pairs << 3 << 7 << 7 << press(Qt::Key_Backspace, 4) << false;
    QTest::newRow("Deletes over surrogate pairs across a joint")
        << pairs << 3 << 1 << 1 << press(Qt::Key_Delete, 4) << false;
    QTest::newRow("typing an emoji and a tab between letters")
        << letters << 5 << 3 << 3 << type(QString::fromUtf8("x\xF0\x9F\x98\x80\ty")) << false;
    QTest::newRow("typing, then Backspace")
        << letters << 5 << 4 << 4 << then(type("xy"), press(Qt::Key_Backspace, 2)) << false;
    QTest::newRow("typing past a full block")
        << letters << 5 << 3 << 3 << type("asdfghjk") << false;
    QTest::newRow("typing, Shift+Enter, typing")
        << letters << 5 << 3 << 3 << Keys([](QPlainTextEdit &editor) {
               typeText(&editor, "x");
               QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
               typeText(&editor, "y");
           })
        << false;
    QTest::newRow("typing, Enter, typing")
        << letters << 5 << 3 << 3 << Keys([](QPlainTextEdit &editor) {
               typeText(&editor, "x");
               QTest::keyClick(&editor, Qt::Key_Return);
               typeText(&editor, "y");
           })
        << false;
    QTest::newRow("typing over a selection across a joint, menu undo")
        << letters << 5 << 2 << 12 << type("asd") << true;
    QTest::newRow("typing, moving away and back, typing")
        << letters << 5 << 3 << 3 << Keys([](QPlainTextEdit &editor) {
               typeText(&editor, "x");
               QTest::keyClick(&editor, Qt::Key_Right);
               typeText(&editor, "y");
               QTest::keyClick(&editor, Qt::Key_Left);
               QTest::keyClick(&editor, Qt::Key_Left);
               typeText(&editor, "z");
           })
        << false;
    QTest::newRow("typing after a paste")
        << letters << 5 << 3 << 3 << Keys([](QPlainTextEdit &editor) {
               QGuiApplication::clipboard()->setText("XYZ");
               QTest::keySequence(&editor, QKeySequence::Paste);
               typeText(&editor, "a");
           })
        << false;
    // The product's bound: a block fills up while the letters are typed, at 5,000 characters
    // and at 30,000.
    for (const int length : {5000, 30000}) {
        const QString line = QString("Slovo a věta. ").repeated(length / 14 + 1).left(length);
        QTest::addRow("eight letters in a line of %d", length)
            << line << int(TextBlocks::kDefaultBound) << 2000 << 2000 << type("asdfghjk") << false;
    }
    // Room for four letters in the last block ("qrst" at bound 8): Qt's own typing would take
    // those, the area's the rest.
    QTest::newRow("typing into a block with room, past its bound")
        << letters << 8 << 18 << 18 << type("asdfghjk") << false;
    const QString line = QString("Slovo a věta. ").repeated(400);
    const int joint = int(TextBlocks::cutPosition(line, TextBlocks::kDefaultBound));
    QTest::newRow("typing over ten letters across a joint, menu undo, the real bound")
        << line << int(TextBlocks::kDefaultBound) << joint - 5 << joint + 5 << type("asd") << true;
}

// Edits undone and redone step by step give the texts, and the carets, that a plain area gives
// after the same keys: QTextDocument merges typing, and Backspaces or Deletes in a row, into one
// step, and the cutting of blocks after an edit neither splits such a step nor adds one.
void TestLargeText::undoStepsAsInPlainArea()
{
    QFETCH(QString, text);
    QFETCH(int, bound);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(std::function<void(QPlainTextEdit &)>, keys);
    QFETCH(bool, byMenu);

    PlainTextArea area;
    area.setBlockBound(bound);
    area.setTextInBlocks(text);
    QVERIFY(area.blockCount() > text.count(u'\n') + 1);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QList<QStringList> steps;
    for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        editor->setFocus();
        const auto documentPositionIn = [&](int logical) {
            return editor == &area ? area.documentPosition(logical) : logical;
        };
        QTextCursor cursor(editor->document());
        cursor.setPosition(documentPositionIn(anchor));
        cursor.setPosition(documentPositionIn(position), QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        keys(*editor);
        const auto state = [&] {
            const int caret = editor->textCursor().position();
            return visible(TextBlocks::logicalText(editor->document(), 0,
                                                   editor->document()->characterCount() - 1))
                + " @" + QString::number(editor == &area ? area.logicalPosition(caret) : caret);
        };
        QStringList undone{state()};
        while (editor->document()->isUndoAvailable() && undone.size() < 12) {
            // QPlainTextEdit's menu does not wait, so that its item cannot be chosen here; it
            // calls undo() as Ctrl+Z does.
            if (byMenu && editor == &area)
                QVERIFY(chooseFromMenu(*editor, "edit-undo"));
            else
                QTest::keySequence(editor, QKeySequence::Undo);
            undone << state();
        }
        // And step by step back again.
        for (int redone = 0; editor->document()->isRedoAvailable() && redone < 12; ++redone) {
            QTest::keySequence(editor, QKeySequence::Redo);
            undone << state();
        }
        steps << undone;
    }
    QCOMPARE(steps.at(0), steps.at(1));
}

void TestLargeText::redoPutsTheCaretAsAPlainArea_data()
{
    QTest::addColumn<std::function<void(QPlainTextEdit &)>>("edit");

    using Edit = std::function<void(QPlainTextEdit &)>;
    QTest::newRow("paste") << Edit([](QPlainTextEdit &editor) {
        QGuiApplication::clipboard()->setText("xyz");
        QTest::keySequence(&editor, QKeySequence::Paste);
    });
    QTest::newRow("typing") << Edit([](QPlainTextEdit &editor) { typeText(&editor, "x"); });
    QTest::newRow("Enter") << Edit([](QPlainTextEdit &editor) {
        QTest::keyClick(&editor, Qt::Key_Return);
    });
}

// In a line longer than a block at the real bound, an edit that the blocks are cut again
// after, undone and redone: the caret ends where a plain area puts it, after the edit, not
// where the cutting ended.
void TestLargeText::redoPutsTheCaretAsAPlainArea()
{
    QFETCH(std::function<void(QPlainTextEdit &)>, edit);

    const QString text = QString("Slovo a věta. ").repeated(400);
    PlainTextArea area;
    area.setTextInBlocks(text);
    QVERIFY(area.blockCount() > 1);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QList<int> carets;
    for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(&area), &plain}) {
        editor->resize(300, 200);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QTextCursor cursor(editor->document());
        cursor.setPosition(editor == &area ? area.documentPosition(2000) : 2000);
        editor->setTextCursor(cursor);
        edit(*editor);
        QTest::keySequence(editor, QKeySequence::Undo);
        QCOMPARE(TextBlocks::logicalText(editor->document(), 0,
                                         editor->document()->characterCount() - 1),
                 text);
        QTest::keySequence(editor, QKeySequence::Redo);
        const int caret = editor->textCursor().position();
        carets << (editor == &area ? area.logicalPosition(caret) : caret);
    }
    QCOMPARE(carets.at(0), carets.at(1));
}

// Memory running out anywhere in the cutting after an edit, tried at each place where it asks
// for memory in turn: the edit is taken back whole, the user is told once, and the area goes
// on following its text (an edit block left open would hide every later change).
void TestLargeText::outOfMemoryInCuttingTakesEditBack()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(std::function<void(PlainTextArea &)>, edit);

    const QString text = "ab\ncdefghij";
    int failures = 0;
    for (int n = 1;; ++n) {
        Area area;
        area.setBlockBound(4);
        area.setTextInBlocks(text);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setFocus();
        select(area, anchor, position);
        MessageCatcher catcher;
        TextBlocks::failAllocation(n);
        edit(area);
        const bool failed = !TextBlocks::allocationFailurePending();
        TextBlocks::failAllocation(0);
        if (QTest::currentTestFailed())
            return;
        if (!failed)
            break; // the edit asked for memory fewer than n times
        ++failures;
        const QString where = QString("failing at %1: %2").arg(n).arg(blockDump(area));
        QTRY_VERIFY2(catcher.text().has_value(), qPrintable(where));
        QCOMPARE(*catcher.text(), QString("Text je příliš velký pro dostupnou paměť."));
        QVERIFY2(area.logicalText() == text, qPrintable(where));
        TextBlocks::JointIndex joints;
        joints.reset(area.document());
        QVERIFY2(joints.starts() == area.joints().starts(), qPrintable(where));
        QVERIFY2(!area.document()->isRedoAvailable(), qPrintable(where));
        // The next edit is followed as any other.
        area.moveCursor(QTextCursor::End);
        typeText(&area, "x");
        QVERIFY2(area.logicalText() == text + "x", qPrintable(where));
        joints.reset(area.document());
        QVERIFY2(joints.starts() == area.joints().starts(), qPrintable(where));
        QTest::qWait(20);
        QCOMPARE(catcher.count(), 1);
    }
    QVERIFY(failures > 0);
}

void TestLargeText::outOfMemoryChild()
{
    if (!qEnvironmentVariableIsSet("CISTIC_OUT_OF_MEMORY_CHILD"))
        QSKIP("runs only as outOfMemoryLeavesWindowWorking's child");
#ifdef Q_OS_LINUX

    Window window;
    window.form.show();
    const QString source = QString("Příliš žluťoučký kůň úpěl ďábelské ódy.\n").repeated(500000);
    window.memo1->setTextInBlocks(source);
    window.combo->setCurrentText(QString::fromUtf8(cistic::kSpaceMode));

    QGuiApplication::clipboard()->setText(source + source);
    window.memo1->moveCursor(QTextCursor::End);

    // Room for what is there and a little more, not for the copies a click makes.
    rlimit original{};
    QVERIFY(getrlimit(RLIMIT_AS, &original) == 0);
    QFile status("/proc/self/status");
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QString vmSize = QString::fromLatin1(status.readAll())
                               .section("VmSize:", 1, 1).section("kB", 0, 0).trimmed();
    rlimit limited = original;
    limited.rlim_cur = (vmSize.toULongLong() + 16 * 1024) * 1024;
    QVERIFY(setrlimit(RLIMIT_AS, &limited) == 0);

    for (QPushButton *button : {window.button1, window.button2}) {
        window.memo2->setPlainText("typed by the user");
        MessageCatcher catcher;
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(catcher.text().has_value());
        QCOMPARE(*catcher.text(), QString("Text je příliš velký pro dostupnou paměť."));
        QVERIFY(window.memo2->document()->isEmpty());
    }
    // A paste of twice the size is refused too, and the source stays as it was.
    {
        MessageCatcher catcher;
        window.memo1->paste();
        QTRY_VERIFY(catcher.text().has_value());
    }
    // Out of memory outside the area's handlers: a copy of the whole source, converted by Qt
    // for the clipboard, reaches the event loop; the user is told all the same.
    {
        MessageCatcher catcher;
        window.memo1->selectAll();
        QTest::keySequence(window.memo1, QKeySequence::Copy);
        QTRY_VERIFY(catcher.text().has_value());
        QCOMPARE(*catcher.text(), QString("Text je příliš velký pro dostupnou paměť."));
    }
    QVERIFY(setrlimit(RLIMIT_AS, &original) == 0);
    QVERIFY(window.memo1->logicalText() == source);

    // The window goes on working.
    window.memo1->setTextInBlocks("Kůň");
    QTest::mouseClick(window.button2, Qt::LeftButton);
    QCOMPARE(window.memo2->logicalText(), QString("Kun\n"));
#endif
}

void TestLargeText::accessibleTextIsTheUsersText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bound");

    QTest::newRow("no joint") << "Kůň a čaj. Druhá věta!\nDruhý řádek." << 100;
    QTest::newRow("one joint") << "abcd efgh" << 5;
    QTest::newRow("many joints")
        << "Příliš žluťoučký kůň úpěl ďábelské ódy. Druhá věta je tady! A třetí?" << 6;
    QTest::newRow("joint next to a line break") << "abcd efgh\nijkl mnop\n\nqr\n" << 5;
    QTest::newRow("surrogate pair at a joint")
        << QString::fromUtf8("ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "cd e") << 3;
    QTest::newRow("combining mark at a joint") << QString::fromUtf8("ae\xCC\x8C" "e\xCC\x8C fe")
                                               << 3;
    QTest::newRow("line separator in a block")
        << QString("ab") + QChar(QChar::LineSeparator) + "cd ef" << 100;
    QTest::newRow("word without spaces") << "TSnfsoeVDFRtkwglvmiFsj konec" << 5;
    // A word, and a sentence, longer than the reach around an offset within which they are
    // looked for first.
    QTest::newRow("a word of 20,000 letters")
        << "Slovo " + QString("abcdefghij").repeated(2000) + " konec."
        << int(TextBlocks::kDefaultBound);
    // Longer than the reach around an offset within which words are looked for.
    QTest::newRow("long line, default bound") << QString("Slovo a věta. ").repeated(2500)
                                              << int(TextBlocks::kDefaultBound);
}

// Every call of the text interface that reads, against the plain string.
void TestLargeText::accessibleTextIsTheUsersText()
{
    QFETCH(QString, text);
    QFETCH(int, bound);

    PlainTextArea area;
    area.setBlockBound(bound);
    area.setTextInBlocks(text);
    area.resize(400, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(bound == 100 || area.blockCount() > text.count(u'\n') + 1);
    const QString model = pastedText(text).replace(QChar::LineSeparator, u'\n');
    const int count = int(model.size());

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&area);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().editable && accessible->state().multiLine);
    QCOMPARE(accessible->text(QAccessible::Value), model);
    QAccessibleTextInterface *reading = accessible->textInterface();
    QVERIFY(reading);
    QVERIFY(accessible->editableTextInterface());
    QCOMPARE(reading->characterCount(), count);
    QCOMPARE(reading->text(0, count), model);

    // The plain string as Qt's default rules read it, and words as Qt's interface for a plain
    // text area reads them.
    const StringReading plain(model);
    QPlainTextEdit plainArea;
    plainArea.setPlainText(model);
    QAccessibleTextInterface *plainReading =
        QAccessible::queryAccessibleInterface(&plainArea)->textInterface();
    using Call = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *,
                                                        int *) const;
    const std::pair<const char *, Call> calls[] = {
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset}};
    const QAccessible::TextBoundaryType types[] = {
        QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary};
    const int step = count > 1000 ? 331 : 1;
    for (int offset = 0; offset <= count; offset += step) {
        for (const auto &[name, call] : calls) {
            for (const QAccessible::TextBoundaryType type : types) {
                // Qt's default rules loop for ever at the end; the area answers as below.
                if (offset == count && type == QAccessible::SentenceBoundary) {
                    int start = -1;
                    int end = -1;
                    int plainStart = -1;
                    int plainEnd = -1;
                    const QString last =
                        plain.textAtOffset(count - 1, type, &plainStart, &plainEnd);
                    const QString found = (reading->*call)(offset, type, &start, &end);
                    QCOMPARE(found, std::strcmp(name, "before") == 0 ? last : QString());
                    continue;
                }
                int start = -1;
                int end = -1;
                int plainStart = -1;
                int plainEnd = -1;
                const QString found = (reading->*call)(offset, type, &start, &end);
                const QString expected = type == QAccessible::WordBoundary
                    ? (plainReading->*call)(offset, type, &plainStart, &plainEnd)
                    : (plain.*call)(offset, type, &plainStart, &plainEnd);
                const QString where = QString("%1 offset %2, boundary %3: «%4» %5..%6, not «%7» "
                                              "%8..%9")
                                          .arg(name).arg(offset).arg(int(type))
                                          .arg(visible(found)).arg(start).arg(end)
                                          .arg(visible(expected)).arg(plainStart).arg(plainEnd);
                QVERIFY2(found == expected && start == plainStart && end == plainEnd,
                         qPrintable(where));
            }
        }
        if (offset > 0 && offset < count && model.at(offset).isLowSurrogate())
            continue; // no cursor rests inside a character
        // The text attributes, and the stretch they hold for, as Qt's interface for a plain
        // area gives them.
        {
            int start = -1;
            int end = -1;
            int plainStart = -1;
            int plainEnd = -1;
            const QString found = reading->attributes(offset, &start, &end);
            const QString expected = plainReading->attributes(offset, &plainStart, &plainEnd);
            QVERIFY2(!found.isEmpty() && found == expected && start == plainStart
                         && end == plainEnd,
                     qPrintable(QString("offset %1: %2 %3..%4, not %5 %6..%7")
                                    .arg(offset).arg(found).arg(start).arg(end).arg(expected)
                                    .arg(plainStart).arg(plainEnd)));
        }
        reading->setCursorPosition(offset);
        QCOMPARE(reading->cursorPosition(), offset);
        QCOMPARE(logicalPosition(area, area.textCursor().position()), offset);
        reading->setSelection(0, offset, 0);
        int start = -1;
        int end = -1;
        reading->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, offset));
        QCOMPARE(reading->selectionCount(), offset > 0 ? 1 : 0);
        QCOMPARE(TextBlocks::logicalText(area.document(), area.textCursor().selectionStart(),
                                         area.textCursor().selectionEnd()),
                 model.left(offset));

        // A character on screen is found again at its place.
        if (offset == count || model.at(offset) == u'\n' || model.at(offset).isMark())
            continue;
        const QRect rect = reading->characterRect(offset);
        QVERIFY2(rect.isValid(), qPrintable(QString::number(offset)));
        const QPoint inside(rect.left() + 1, rect.center().y());
        if (area.viewport()->rect().contains(area.viewport()->mapFromGlobal(inside)))
            QCOMPARE(reading->offsetAtPoint(inside), offset);
    }
}

// Rows follow the rows on screen, as in Qt's own interface: together, they hold the text
// without its line breaks.
void TestLargeText::accessibleRowsAreTheRowsOnScreen()
{
    const QString text = "abcd efgh ijkl\nmnop qrstuvwxyz\n\nkonec";
    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks(text);
    area.resize(300, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QAccessibleTextInterface *reading =
        QAccessible::queryAccessibleInterface(&area)->textInterface();

    QStringList rows;
    int start = -1;
    int end = -1;
    QString row = reading->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, 0);
    while (start >= 0) {
        QVERIFY(!row.contains(u'\n'));
        QCOMPARE(reading->text(start, end), row);
        rows.append(row);
        int before = -1;
        int beforeEnd = -1;
        const int previousStart = start;
        row = reading->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
        if (start >= 0) {
            reading->textBeforeOffset(start, QAccessible::LineBoundary, &before, &beforeEnd);
            QCOMPARE(before, previousStart);
        }
    }
    QCOMPARE(rows.join(QString()), QString(text).remove(u'\n'));
    // One row per block here: the area is wide, and no row runs over a line break.
    QCOMPARE(rows.size(), area.blockCount());
}

// Inserting, deleting and replacing through the interface edit the text as the user knows
// it, one undo step each, and keep the blocks within the bound.
void TestLargeText::accessibleEditsAsTheUserWould()
{
    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks("abcd efgh ijkl");
    QAccessibleEditableTextInterface *editing =
        QAccessible::queryAccessibleInterface(&area)->editableTextInterface();
    QString model = "abcd efgh ijkl";
    const struct
    {
        std::function<void()> edit;
        std::function<void()> inModel;
    } edits[] = {
        {[&] { editing->insertText(5, "X"); }, [&] { model.insert(5, "X"); }},
        {[&] { editing->deleteText(3, 8); }, [&] { model.remove(3, 5); }},
        {[&] { editing->replaceText(2, 6, "1\n2 3456789"); },
         [&] { model.replace(2, 4, "1\n2 3456789"); }},
        {[&] { editing->insertText(int(model.size()), "\r\nkonec"); },
         [&] { model.append("\nkonec"); }}};
    for (const auto &step : edits) {
        const QString before = model;
        step.edit();
        step.inModel();
        QCOMPARE(visible(area.logicalText()), visible(model));
        QVERIFY2(TextBlocks::isNormal(area.document(), 0, area.document()->characterCount() - 1,
                                      area.blockBound()),
                 qPrintable(blockDump(area)));
        area.undo();
        QCOMPARE(visible(area.logicalText()), visible(before));
        area.redo();
        QCOMPARE(visible(area.logicalText()), visible(model));
    }
}

// What a screen reader is told of edits and caret moves: offsets and texts the user knows.
// (Qt tells of them only while an accessibility bridge is running.)
void TestLargeText::accessibleEventsInUsersOffsets()
{
    // The bridge comes up once it has found the accessibility bus.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QTRY_VERIFY(QAccessible::isActive());
    if (!QAccessible::isActive())
        QSKIP("Qt sends text events only to a running accessibility bridge (under X11: "
              "QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, "
              "in a D-Bus session with at-spi-bus-launcher running)");
    PlainTextArea area;
    area.setBlockBound(5);
    area.setTextInBlocks("abcd efgh ijkl");
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(area.blockCount(), 3);
    const auto caretAt = [&](int offset) {
        QTextCursor cursor = area.textCursor();
        cursor.setPosition(documentPosition(area, offset));
        area.setTextCursor(cursor);
    };
    const auto changes = [] {
        QList<TextEvent> found;
        for (const TextEvent &event : std::as_const(recorded)) {
            if (event.type != QAccessible::TextCaretMoved)
                found.append(event);
        }
        return found;
    };
    using E = QAccessible::Event;
    recording = true;
    recorded.clear();
    caretAt(10); // after the second joint
    QCOMPARE(recorded.last(), (TextEvent{E::TextCaretMoved, 10, {}, {}}));

    recorded.clear();
    QTest::keyClick(&area, Qt::Key_X);
    QCOMPARE(changes(), (QList<TextEvent>{{E::TextInserted, 10, {}, "x"}}));
    QCOMPARE(recorded.last(), (TextEvent{E::TextCaretMoved, 11, {}, {}}));

    recorded.clear();
    caretAt(5);
    QTest::keyClick(&area, Qt::Key_Backspace);
    QCOMPARE(changes(), (QList<TextEvent>{{E::TextRemoved, 4, " ", {}}}));

    recorded.clear();
    QGuiApplication::clipboard()->setText("1\r\n2");
    QTest::keySequence(&area, QKeySequence::Paste);
    QCOMPARE(changes(), (QList<TextEvent>{{E::TextInserted, 4, {}, "1\n2"}}));
    QCOMPARE(recorded.last(), (TextEvent{E::TextCaretMoved, 7, {}, {}}));
    recording = false;
    QCOMPARE(area.logicalText(), QString("abcd1\n2efgh xijkl"));
}

int main(int argc, char *argv[])
{
    // The program's own application object, which keeps running when memory runs out.
    Application application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestLargeText test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_large_text.moc"
