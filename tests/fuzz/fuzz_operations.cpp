// SPDX-License-Identifier: MIT
// libFuzzer target for the text operations: compares them with the naive references and checks
// what must hold for any input.

#include "text_filter.h"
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
    check(lines == reference::splitLines(input));
    for (const std::string_view mode : {cistic::kDeleteMode, cistic::kSpaceMode, input}) {
        const std::string joined = cistic::RemoveLineBreaks(lines, mode);
        check(joined == reference::removeLineBreaks(lines, mode));
    }
    for (const std::string &line : lines)
        check(line.find_first_of("\r\n") == std::string::npos);

    // The streaming filter, with the input cut in two anywhere, gives the same as the line list.
    if (size > 0) {
        const std::size_t cut = data[0] % (size + 1);
        cistic::TextFilter filter(cistic::LineBreaks::ToLineFeed, true);
        std::string filtered;
        filter.feed(input.substr(0, cut), filtered);
        filter.feed(input.substr(cut), filtered);
        filter.finish(filtered);
        std::string expected;
        for (const std::string &line : lines)
            expected += reference::removeCzechCharacters(line) + "\n";
        check(filtered == expected);
    }
    return 0;
}
