// libFuzzer target for the text operations: compares them with the naive references and checks
// what must hold for any input.

#include "line_splitter.h"
#include "reference.h"
#include "text_operations.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    const std::string stripped = cistic::RemoveCzechCharacters(input);
    check(stripped == reference::removeCzechCharacters(input));
    check(stripped.size() == input.size() - reference::countTableLetters(input));
    check(!reference::containsTableLetter(stripped));
    check(cistic::RemoveCzechCharacters(stripped) == stripped);

    const std::vector<std::string> lines = cistic::SplitLines(input);
    for (const std::string_view mode : {cistic::kDeleteMode, cistic::kSpaceMode, input}) {
        const std::string joined = cistic::RemoveLineBreaks(lines, mode);
        check(joined == reference::removeLineBreaks(lines, mode));
    }
    for (const std::string &line : lines)
        check(line.find_first_of("\r\n") == std::string::npos);

    // A stream cut anywhere splits into the same lines.
    if (size > 0) {
        const std::size_t cut = data[0] % (size + 1);
        cistic::LineCollector collector;
        cistic::LineSplitter splitter;
        splitter.feed(input.substr(0, cut), collector);
        splitter.feed(input.substr(cut), collector);
        splitter.finish(collector);
        check(collector.lines == lines);
    }
    return 0;
}
