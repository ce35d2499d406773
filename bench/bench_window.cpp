// SPDX-License-Identifier: MIT
// The window with large texts, on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// click/ButtonN/SHAPE: from a click on a button to the target area painted, with the source
//   pasted in beforehand: Czech prose of 1, 10 and 20 MB in ~80-character lines, one line of
//   10 MB (the prose joined by spaces), and 20 MB of one-character lines. "floor_ms" is what
//   showing the click's result alone costs the area (filling it with the result, painting it),
//   measured between the clicks; "x_floor" the click's time as a multiple of it.
// type, ctrl_end, scroll_step: one typed character in the middle of the joined 10 MB line in the
//   target, Ctrl+End in it, one step of the scroll bar, each to painted. "rows_per_early_row":
//   how many rows of that line there are for each row that ends early at a joint.
// accessible_word, accessible_row: the caret's offset and the word or the row on screen at it,
//   as a screen reader asks for them, in the joined 10 MB line.
// paste/line10MB: a paste of the 10 MB line into the empty source area, to painted.
// memory/paste20MB_and_clicks: a paste of 20 MB of prose and a click on each button.
// "peak_MB" is the process's peak memory during the benchmark: the peak is reset at its start.

#include "PlainTextArea.h"
#include "Unit1.h"
#include "corpus.h"
#include "text_operations.h"
#include "window_fixture.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>

namespace {

// The window shown, in the space mode, with the steps the benchmarks time.
struct BenchWindow : Window
{
    BenchWindow()
    {
        // For choosing the bound: CISTIC_BLOCK_BOUND=N measures with blocks of N units.
        if (const int bound = qEnvironmentVariableIntValue("CISTIC_BLOCK_BOUND"); bound > 0) {
            memo1->setBlockBound(bound);
            memo2->setBlockBound(bound);
        }
        form.show();
        combo->setCurrentText(QString::fromUtf8(cistic::kSpaceMode));
    }

    // Lets Qt finish what the last step queued, then paints the area at once.
    static void paint(PlainTextArea *area)
    {
        QApplication::processEvents();
        area->viewport()->repaint();
    }

    // Pastes `text` into the source area, as the user does.
    void pasteSource(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        memo1->selectAll();
        memo1->paste();
        QGuiApplication::clipboard()->clear();
        paint(memo1);
    }

    void click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        paint(memo2);
    }
};

// The texts, built once, by name.
const std::string &text(const std::string &name)
{
    static std::map<std::string, std::string> texts;
    std::string &text = texts[name];
    if (!text.empty())
        return text;
    if (name == "1MB" || name == "10MB" || name == "20MB") {
        text = bench::czechProse(std::size_t(std::stoi(name)) << 20);
    } else if (name == "line10MB") {
        text = bench::czechProse(10u << 20);
        std::replace(text.begin(), text.end(), '\n', ' ');
    } else if (name == "chars20MB") {
        // Ten million lines of one Czech or plain letter each.
        const std::string letters[] = {"a", "ž", "b", "č", "e"};
        for (std::size_t i = 0; text.size() < (20u << 20); ++i)
            text += letters[i % 5] + '\n';
    }
    return text;
}

void reportPeak(benchmark::State &state)
{
    state.counters["peak_MB"] = bench::peakMemoryBytes() / (1024.0 * 1024.0);
}

void click(benchmark::State &state, const std::string &shape, int button)
{
    if (text("1MB").empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    bench::resetPeakMemory();
    BenchWindow window;
    window.pasteSource(QString::fromStdString(text(shape)));
    QPushButton *const target = button == 1 ? window.button1 : window.button2;

    // The result the click will produce, computed outside the timing for the floor.
    window.click(target);
    const QString result = window.memo2->logicalText();

    // The floor is measured between the clicks, so that both see the same machine load.
    double floorTotal = 0;
    double clickTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floorTotal += bench::seconds([&] {
            window.memo2->setTextInBlocks(result);
            BenchWindow::paint(window.memo2);
        });
        state.ResumeTiming();
        clickTotal += bench::seconds([&] { window.click(target); });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(text(shape).size()));
    state.counters["x_floor"] = clickTotal / floorTotal;
    state.counters["floor_ms"] = floorTotal / static_cast<double>(state.iterations()) * 1e3;
    reportPeak(state);
}

// The target holding the 10 MB of prose joined into one line, the cursor in its middle.
struct JoinedLine : BenchWindow
{
    JoinedLine()
    {
        pasteSource(QString::fromStdString(text("10MB")));
        click(button1);
        memo2->setFocus();
        QTextCursor cursor = memo2->textCursor();
        cursor.setPosition(memo2->document()->characterCount() / 2);
        memo2->setTextCursor(cursor);
        paint(memo2);
    }
};

// Of the rows that the first blocks of the joined line fill, how many end early at a joint:
// where word wrap would have put the next block's first word on the same row.
void countEarlyRows(benchmark::State &state, PlainTextArea *area)
{
    const QFontMetricsF metrics(area->font());
    const qreal width = area->viewport()->width() - 2 * area->document()->documentMargin();
    int rows = 0;
    int early = 0;
    QTextBlock block = area->document()->begin();
    for (int i = 0; i < 300 && block.isValid(); ++i, block = block.next()) {
        area->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        rows += layout->lineCount();
        if (!TextBlocks::isJoint(block.next()) || layout->lineCount() == 0)
            continue;
        const QString next = block.next().text();
        const QString word = next.left(std::max<qsizetype>(1, next.indexOf(u' ')));
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        if (last.naturalTextWidth() + metrics.horizontalAdvance(word) <= width)
            ++early;
    }
    state.counters["rows_per_early_row"] = early > 0 ? double(rows) / early : 0.0;
}

void typeInLine(benchmark::State &state)
{
    bench::resetPeakMemory();
    JoinedLine window;
    countEarlyRows(state, window.memo2);
    for (auto _ : state) {
        QTest::keyClick(window.memo2, Qt::Key_X);
        BenchWindow::paint(window.memo2);
    }
    reportPeak(state);
}

void ctrlEndInLine(benchmark::State &state)
{
    bench::resetPeakMemory();
    JoinedLine window;
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClick(window.memo2, Qt::Key_Home, Qt::ControlModifier);
        BenchWindow::paint(window.memo2);
        state.ResumeTiming();
        QTest::keyClick(window.memo2, Qt::Key_End, Qt::ControlModifier);
        BenchWindow::paint(window.memo2);
    }
    reportPeak(state);
}

void scrollStepInLine(benchmark::State &state)
{
    bench::resetPeakMemory();
    JoinedLine window;
    QScrollBar *const bar = window.memo2->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    BenchWindow::paint(window.memo2);
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        BenchWindow::paint(window.memo2);
    }
    reportPeak(state);
}

// What a screen reader asks as the caret moves in the joined 10 MB line: the caret's offset
// and the word and the row at it, in offsets of the text the user knows.
void readAtCaretInLine(benchmark::State &state, QAccessible::TextBoundaryType boundary)
{
    bench::resetPeakMemory();
    JoinedLine window;
    QAccessibleTextInterface *reading =
        QAccessible::queryAccessibleInterface(window.memo2)->textInterface();
    for (auto _ : state) {
        int start = 0;
        int end = 0;
        const int caret = reading->cursorPosition();
        benchmark::DoNotOptimize(reading->textAtOffset(caret, boundary, &start, &end));
    }
    reportPeak(state);
}

void pasteLine(benchmark::State &state)
{
    bench::resetPeakMemory();
    BenchWindow window;
    const QString line = QString::fromStdString(text("line10MB"));
    for (auto _ : state) {
        state.PauseTiming();
        window.memo1->clear();
        QGuiApplication::clipboard()->setText(line);
        BenchWindow::paint(window.memo1);
        state.ResumeTiming();
        window.memo1->paste();
        BenchWindow::paint(window.memo1);
    }
    reportPeak(state);
}

void pasteAndClicks(benchmark::State &state)
{
    for (auto _ : state) {
        bench::resetPeakMemory();
        BenchWindow window;
        window.pasteSource(QString::fromStdString(text("20MB")));
        window.click(window.button1);
        window.click(window.button2);
    }
    reportPeak(state);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (text("1MB").empty())
        std::cerr << bench::kNoProse << '\n';

    for (const char *shape : {"1MB", "10MB", "20MB", "line10MB", "chars20MB"}) {
        for (int button : {1, 2}) {
            const std::string label = "click/Button" + std::to_string(button) + "/" + shape;
            benchmark::RegisterBenchmark(label.c_str(), click, std::string(shape), button)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("type/line10MB", typeInLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ctrl_end/line10MB", ctrlEndInLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10)
        ->UseRealTime();
    benchmark::RegisterBenchmark("scroll_step/line10MB", scrollStepInLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->UseRealTime();
    benchmark::RegisterBenchmark("accessible_word/line10MB", readAtCaretInLine,
                                 QAccessible::WordBoundary)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(200)
        ->UseRealTime();
    benchmark::RegisterBenchmark("accessible_row/line10MB", readAtCaretInLine,
                                 QAccessible::LineBoundary)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(200)
        ->UseRealTime();
    benchmark::RegisterBenchmark("paste/line10MB", pasteLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("memory/paste20MB_and_clicks", pasteAndClicks)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
