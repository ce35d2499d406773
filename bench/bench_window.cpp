// Time from a click on either button to the target area painted, for 1 MB and 10 MB of Czech
// prose in ~80-character lines, next to the toolkit's own floor measured in the same run:
// setPlainText() of the already computed result plus the first paint. The "x_floor" counter
// is the click's time as a multiple of the floor's; "peak_MB" the process's peak memory so far.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "Unit1.h"
#include "corpus.h"
#include "text_operations.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <iostream>

namespace {

struct Window
{
    TForm1 form;
    QPlainTextEdit *memo1 = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QPlainTextEdit *memo2 = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
    QComboBox *combo = form.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QPushButton *button1 = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    QPushButton *button2 = form.findChild<QPushButton *>(QStringLiteral("Button2"));

    // Lets Qt finish what the last step queued, then paints the target area at once.
    void paintTarget()
    {
        QApplication::processEvents();
        memo2->viewport()->repaint();
    }
};


void click(benchmark::State &state, const std::string &prose, int button)
{
    if (prose.empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    Window window;
    window.form.show();
    window.memo1->setPlainText(QString::fromStdString(prose));
    window.combo->setCurrentText(QString::fromUtf8(cistic::kSpaceMode));
    QPushButton *const target = button == 1 ? window.button1 : window.button2;

    // The result the click will produce, computed outside the timing for the floor.
    QTest::mouseClick(target, Qt::LeftButton);
    window.paintTarget();
    const QString result = window.memo2->document()->toRawText();

    // The floor is measured between the clicks, so that both see the same machine load.
    double floorTotal = 0;
    double clickTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floorTotal += bench::seconds([&] {
            window.memo2->setPlainText(result);
            window.paintTarget();
        });
        state.ResumeTiming();
        clickTotal += bench::seconds([&] {
            QTest::mouseClick(target, Qt::LeftButton);
            window.paintTarget();
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(prose.size()));
    state.counters["x_floor"] = clickTotal / floorTotal;
    state.counters["floor_ms"] = floorTotal / static_cast<double>(state.iterations()) * 1e3;
    state.counters["peak_MB"] = bench::peakMemoryBytes() / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    static const std::string prose1 = bench::czechProse(1u << 20);
    static const std::string prose10 = bench::czechProse(10u << 20);
    if (prose1.empty())
        std::cerr << bench::kNoProse << '\n';

    for (const auto &[name, prose] : {std::pair{"1MB", &prose1}, std::pair{"10MB", &prose10}}) {
        for (int button : {1, 2}) {
            const std::string label = "click/Button" + std::to_string(button) + "/" + name;
            benchmark::RegisterBenchmark(label.c_str(), click, std::cref(*prose), button)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
