// SPDX-License-Identifier: MIT
// Throughput of the text operations, each next to a plain memcpy of the same bytes measured in
// the same run: the "x_memcpy" counter is the operation's time as a multiple of the copy's.
//
// Output storage is reused across iterations (and touched before timing), so that what is
// measured is the operation, not the kernel handing out fresh pages.

#include "corpus.h"
#include "text_filter.h"
#include "text_operations.h"

#include <benchmark/benchmark.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

namespace {

// Runs `operation` (which writes into `out`) in the benchmark loop and reports its speed, both
// as bytes per second of input and as a multiple of the time of a memcpy of as many bytes into
// already touched storage. The copy runs between the operation's runs, outside the timed
// part, so that both see the same load on a shared machine.
void measure(benchmark::State &state, std::size_t inputBytes, std::string &out,
             const std::function<void()> &operation)
{
    const std::string copySource(inputBytes, 'x');
    std::string copyTarget(inputBytes, 'y');
    operation(); // touches the output storage once before timing
    double copyTotal = 0;
    double operationTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copyTotal += bench::seconds([&] {
            std::memcpy(copyTarget.data(), copySource.data(), inputBytes);
            benchmark::ClobberMemory();
        });
        state.ResumeTiming();
        operationTotal += bench::seconds([&] {
            operation();
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(inputBytes));
    state.counters["x_memcpy"] = operationTotal / copyTotal;
    state.counters["copy_ms"] = copyTotal / static_cast<double>(state.iterations()) * 1e3;
}

void removeCzech(benchmark::State &state, const std::string &text)
{
    if (text.empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    std::string out;
    measure(state, text.size(), out, [&] {
        out.clear();
        cistic::RemoveCzechCharactersInto(text, out);
    });
}

std::size_t totalSize(const std::vector<std::string> &lines)
{
    std::size_t bytes = 0;
    for (const std::string &line : lines)
        bytes += line.size();
    return bytes;
}

// As the window's button does it: one call per line, into one growing result.
void removeCzechPerLine(benchmark::State &state, const std::vector<std::string> &lines)
{
    if (lines.empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    std::string out;
    measure(state, totalSize(lines), out, [&] {
        out.clear();
        for (const std::string &line : lines) {
            cistic::RemoveCzechCharactersInto(line, out);
            out += '\n';
        }
    });
}

void removeLineBreaks(benchmark::State &state, const std::vector<std::string> &lines,
                      std::string_view mode)
{
    if (lines.empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    std::string out;
    measure(state, totalSize(lines), out, [&] {
        out = cistic::RemoveLineBreaks(lines, mode); // as the window calls it
    });
}

// The streaming filter as the command-line tool drives it: 256 KiB chunks, output reused.
void filterStream(benchmark::State &state, const std::string &text, cistic::LineBreaks lineBreaks,
                  bool removeCzech)
{
    if (text.empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    constexpr std::size_t kChunk = 256 * 1024;
    std::string out;
    out.reserve(kChunk + 1024);
    std::size_t written = 0;
    measure(state, text.size(), out, [&] {
        cistic::TextFilter filter(lineBreaks, removeCzech);
        for (std::size_t start = 0; start < text.size(); start += kChunk) {
            out.clear();
            filter.feed(std::string_view(text).substr(start, kChunk), out);
            written += out.size();
        }
        out.clear();
        filter.finish(out);
    });
    benchmark::DoNotOptimize(written);
}

void memcpyOnly(benchmark::State &state, std::size_t bytes)
{
    std::string source(bytes, 'x');
    std::string target(bytes, 'y');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(bytes));
}

std::string tableLettersOnly(std::size_t size)
{
    const std::string letters = "ěščřžýáíéúůňťďĚŠČŘŽÝÁÍÉÚŮŇŤĎ";
    std::string text;
    while (text.size() + letters.size() <= size)
        text += letters;
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // RemoveLineBreaks returns a new string each time, as the window calls it. Past 32 MiB
    // glibc would map fresh pages for each and return them to the kernel after: keep freed
    // memory in the heap instead, so that page faults are not what is measured.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif

    // Kept alive until the benchmarks have run; the lambdas refer to them.
    struct Input
    {
        const char *name;
        std::string prose;
        std::string ascii;
        std::string letters;
        std::vector<std::string> lines;
    };
    static std::vector<Input> inputs;
    for (const auto &[name, size] : {std::pair{"1MB", std::size_t{1} << 20},
                                     std::pair{"64MB", std::size_t{64} << 20}}) {
        Input input{name, bench::czechProse(size), {}, tableLettersOnly(size), {}};
        // Plain ASCII with the shape of real text: the same prose without its diacritics,
        // keeping only ASCII bytes.
        for (char c : cistic::RemoveCzechCharacters(input.prose)) {
            if (static_cast<unsigned char>(c) < 0x80)
                input.ascii += c;
        }
        for (std::size_t start = 0; start < input.prose.size();) { // the prose ends with LF
            const std::size_t end = input.prose.find('\n', start);
            input.lines.emplace_back(input.prose, start, end - start);
            start = end + 1;
        }
        inputs.push_back(std::move(input));
    }
    if (inputs.front().prose.empty())
        std::cerr << bench::kNoProse << '\n';

    for (const Input &input : inputs) {
        const std::string size = input.name;
        benchmark::RegisterBenchmark(("memcpy/czech_prose/" + size).c_str(), memcpyOnly,
                                     input.prose.size());
        benchmark::RegisterBenchmark(("RemoveCzechCharacters/czech_prose/" + size).c_str(),
                                     removeCzech, std::cref(input.prose));
        benchmark::RegisterBenchmark(("RemoveCzechCharacters/ascii/" + size).c_str(),
                                     removeCzech, std::cref(input.ascii));
        benchmark::RegisterBenchmark(("RemoveCzechCharacters/table_letters/" + size).c_str(),
                                     removeCzech, std::cref(input.letters));
        benchmark::RegisterBenchmark(("RemoveCzechCharacters/per_line/" + size).c_str(),
                                     removeCzechPerLine, std::cref(input.lines));
        benchmark::RegisterBenchmark(("TextFilter/strip/czech_prose/" + size).c_str(),
                                     filterStream, std::cref(input.prose),
                                     cistic::LineBreaks::ToLineFeed, true);
        benchmark::RegisterBenchmark(("TextFilter/join_space/czech_prose/" + size).c_str(),
                                     filterStream, std::cref(input.prose),
                                     cistic::LineBreaks::ToSpace, false);
        benchmark::RegisterBenchmark(("RemoveLineBreaks/delete/" + size).c_str(),
                                     removeLineBreaks, std::cref(input.lines),
                                     cistic::kDeleteMode);
        benchmark::RegisterBenchmark(("RemoveLineBreaks/space/" + size).c_str(),
                                     removeLineBreaks, std::cref(input.lines),
                                     cistic::kSpaceMode);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
