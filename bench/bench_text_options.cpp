// SPDX-License-Identifier: MIT
// The filters behind join's and strip's options, each timed next to the plain command's
// TextFilter in the same run: the "x_plain" counter is the option's time as a multiple of the
// plain filter's on the same text. Both are driven as cistic-cli drives them: 256 KiB chunks
// into one output buffer that is reused.

#include "corpus.h"
#include "option_filters.h"
#include "text_filter.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Runs one stream through `filter` as cistic-cli does and returns how many bytes came out.
template<typename Filter>
std::size_t stream(Filter &filter, const std::string &text, std::vector<char> &out)
{
    std::size_t written = 0;
    for (std::size_t start = 0; start < text.size(); start += kChunk) {
        const std::string_view chunk = std::string_view(text).substr(start, kChunk);
        if (out.size() < filter.maxOutput(chunk.size()))
            out.resize(filter.maxOutput(chunk.size()));
        written += filter.feed(chunk, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    return written + filter.finish(out.data());
}

// Processor time of this process, in seconds: on a machine shared with other work it varies
// less than the time on the clock.
double processorSeconds(const std::function<void()> &step)
{
    const std::clock_t start = std::clock();
    step();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Times `option` and `plain` alternately on the same text, so that both see the same load on a
// shared machine, in processor time; the benchmark's own time is the option's.
void measure(benchmark::State &state, const std::string &text,
             const std::function<std::size_t(std::vector<char> &)> &option,
             const std::function<std::size_t(std::vector<char> &)> &plain)
{
    if (text.empty()) {
        state.SkipWithError(bench::kNoProse);
        return;
    }
    std::vector<char> out(2 * kChunk + 4096);
    option(out); // touches the output storage once before timing
    double optionTotal = 0;
    double plainTotal = 0;
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plainTotal += processorSeconds([&] { written += plain(out); });
        state.ResumeTiming();
        optionTotal += processorSeconds([&] { written += option(out); });
    }
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(text.size()));
    state.counters["x_plain"] = optionTotal / plainTotal;
    state.counters["plain_ms"] = plainTotal / static_cast<double>(state.iterations()) * 1e3;
}

void join(benchmark::State &state, const std::string &text, cistic::JoinOptions options)
{
    const auto plain = [&](std::vector<char> &out) {
        cistic::TextFilter filter(options.space ? cistic::LineBreaks::ToSpace
                                                : cistic::LineBreaks::Remove,
                                  false);
        return stream(filter, text, out) + 1; // cistic-cli adds the final LF
    };
    measure(state, text,
            [&](std::vector<char> &out) {
                cistic::JoinFilter filter(options);
                return stream(filter, text, out);
            },
            plain);
}

void stripDecomposed(benchmark::State &state, const std::string &text)
{
    measure(state, text,
            [&](std::vector<char> &out) {
                cistic::DecomposedStripFilter filter;
                return stream(filter, text, out);
            },
            [&](std::vector<char> &out) {
                cistic::TextFilter filter(cistic::LineBreaks::ToLineFeed, true);
                return stream(filter, text, out);
            });
}

// The text with the 28 letters, ó and Ó decomposed, as text from macOS has them.
std::string decomposed(const std::string &text)
{
    static const std::vector<std::pair<std::string, std::string>> letters{
        {"ě", "e\u030C"}, {"š", "s\u030C"}, {"č", "c\u030C"}, {"ř", "r\u030C"}, {"ž", "z\u030C"},
        {"ý", "y\u0301"}, {"á", "a\u0301"}, {"í", "i\u0301"}, {"é", "e\u0301"}, {"ú", "u\u0301"},
        {"ů", "u\u030A"}, {"ň", "n\u030C"}, {"ť", "t\u030C"}, {"ď", "d\u030C"}, {"ó", "o\u0301"},
        {"Ě", "E\u030C"}, {"Š", "S\u030C"}, {"Č", "C\u030C"}, {"Ř", "R\u030C"}, {"Ž", "Z\u030C"},
        {"Ý", "Y\u0301"}, {"Á", "A\u0301"}, {"Í", "I\u0301"}, {"É", "E\u0301"}, {"Ú", "U\u0301"},
        {"Ů", "U\u030A"}, {"Ň", "N\u030C"}, {"Ť", "T\u030C"}, {"Ď", "D\u030C"}, {"Ó", "O\u0301"},
    };
    std::string result;
    result.reserve(text.size() * 5 / 4);
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[letter, parts] : letters) {
            if (text.compare(i, letter.size(), letter) == 0) {
                result += parts;
                i += letter.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += text[i++];
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);

    // Kept alive until the benchmarks have run; the lambdas refer to them.
    static const std::string prose = bench::czechProse(100'000'000);
    if (prose.empty())
        std::cerr << bench::kNoProse << '\n';
    static const std::string nfd = decomposed(prose);

    const std::pair<const char *, cistic::JoinOptions> joins[] = {
        {"paragraphs", {.paragraphs = true}},
        {"paragraphs_space", {.space = true, .paragraphs = true}},
        {"dehyphenate", {.dehyphenate = true}},
        {"dehyphenate_space", {.space = true, .dehyphenate = true}},
        {"paragraphs_dehyphenate_space", {.space = true, .paragraphs = true, .dehyphenate = true}},
    };
    for (const auto &[name, options] : joins) {
        benchmark::RegisterBenchmark((std::string("join/") + name + "/czech_prose/100MB").c_str(),
                                     join, std::cref(prose), options)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("strip/decomposed/czech_prose/100MB", stripDecomposed,
                                 std::cref(prose))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("strip/decomposed/czech_prose_nfd/100MB", stripDecomposed,
                                 std::cref(nfd))
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
