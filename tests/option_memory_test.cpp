// SPDX-License-Identifier: MIT
// Every streaming filter, in every mode and with every option, runs in the same memory whatever
// its input: each runs in a child process whose address space is capped a few MiB above what it
// has at the start, over inputs several times that size that once made a filter hold them (a
// line's leading blanks, a long word, a long run of marks, a long word in capitals). Linux only:
// the cap is RLIMIT_AS, which the sanitizers' shadow memory does not fit under.
// A plain main(): prints each failure and exits with 1.

#include "option_filters.h"
#include "text_filter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kInputSize = 16 * 1024 * 1024;
constexpr std::size_t kHeadroom = 8 * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

// Repeats `unit` to make a chunk, so that the input need not be held to be fed.
std::string chunkOf(const std::string &unit)
{
    std::string chunk;
    while (chunk.size() + unit.size() <= kChunk)
        chunk += unit;
    return chunk;
}

struct Input
{
    const char *name;
    std::string head; // before the long run
    std::string unit; // repeated to kInputSize
    std::string tail; // after it
};

const Input kInputs[] = {
    {"leading blanks", "a\n", " ", "x\n"},
    {"spaces, then one letter", "", " ", "x"},
    {"a line of spaces alone", "a\n", " ", "\nb\n"},
    {"long runs of spaces and tabs", "a\n", std::string(100, ' ') + "\t", "x\n"},
    {"leading blanks of every kind", "a-\n", " \t\f\v", "x\n"},
    {"a long word", "", "ab", "-\nc"},
    {"a long run of marks", "a", "\xCC\x81", "-\nb"},
    {"a long word in capitals", "OTE-\n", "V\xC5\x98", "\n"},
    {"Czech letters and decomposed ones", "", "z\xCC\x8C\xC5\xBE\r", "\n"},
};

std::size_t virtualSize()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Feeds every input to a filter made by `make`: feed(chunk, out) and finish(out) into storage
// of maxOutput() bytes, which is thrown away.
template<typename Filter>
void feedAll(const std::function<Filter()> &make)
{
    std::vector<char> out;
    out.reserve(4 * kChunk);
    for (const Input &input : kInputs) {
        Filter filter = make();
        const std::string chunk = chunkOf(input.unit);
        const auto feed = [&](std::string_view bytes) {
            const std::size_t room = filter.maxOutput(bytes.size());
            if (room > out.capacity()) {
                std::fprintf(stderr, "%s: asks for %zu bytes of room\n", input.name, room);
                std::_Exit(3);
            }
            out.resize(room);
            filter.feed(bytes, out.data());
        };
        feed(input.head);
        for (std::size_t fed = 0; fed < kInputSize; fed += chunk.size())
            feed(chunk);
        feed(input.tail);
        filter.finish(out.data());
    }
}

int failures = 0;

// Runs feedAll in a child under the cap.
template<typename Filter>
void check(const std::string &name, const std::function<Filter()> &make)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = virtualSize() + kHeadroom;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        try {
            feedAll(make);
        } catch (const std::bad_alloc &) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++failures;
        std::printf("FAIL: %s: more memory than %zu MiB over its start (status %d)\n",
                    name.c_str(), kHeadroom >> 20, status);
    }
}

} // namespace

int main()
{
    using cistic::LineBreaks;
    for (const LineBreaks lineBreaks :
         {LineBreaks::ToLineFeed, LineBreaks::ToSpace, LineBreaks::Remove, LineBreaks::Keep}) {
        for (const bool letters : {false, true}) {
            check<cistic::TextFilter>("TextFilter", [=] {
                return cistic::TextFilter(lineBreaks, letters);
            });
        }
    }
    for (unsigned bits = 0; bits < 8; ++bits) {
        const cistic::JoinOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        check<cistic::JoinFilter>("JoinFilter, options " + std::to_string(bits),
                                  [=] { return cistic::JoinFilter(options); });
    }
    for (const LineBreaks lineBreaks : {LineBreaks::ToLineFeed, LineBreaks::Keep}) {
        check<cistic::DecomposedStripFilter>(
            "DecomposedStripFilter " + std::to_string(static_cast<int>(lineBreaks)), [=] {
            return cistic::DecomposedStripFilter(lineBreaks);
        });
    }
    std::printf("%s: %d failures\n", failures == 0 ? "PASS" : "FAIL", failures);
    return failures == 0 ? 0 : 1;
}
