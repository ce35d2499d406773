// SPDX-License-Identifier: MIT
// libFuzzer target for the text operations: compares them with the naive references and checks
// what must hold for any input.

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

    const std::vector<std::string> lines = reference::splitLines(input);
    for (const std::string_view mode : {cistic::kDeleteMode, cistic::kSpaceMode, input})
        check(cistic::RemoveLineBreaks(lines, mode) == reference::removeLineBreaks(lines, mode));

    // The streaming filter, with the input cut in two anywhere, in every mode.
    if (size > 0)
        check(!reference::checkFilter(input, {data[0] % (size + 1)}));
    return 0;
}
