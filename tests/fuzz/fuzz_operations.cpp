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

    // The streaming filter, with the input cut in two anywhere, gives the same as the line list
    // in the modes the window and the command-line tool share.
    if (size > 0) {
        const std::size_t cut = data[0] % (size + 1);
        const auto filtered = [&](cistic::LineBreaks lineBreaks, bool removeCzech) {
            cistic::TextFilter filter(lineBreaks, removeCzech);
            std::string out;
            filter.feed(input.substr(0, cut), out);
            filter.feed(input.substr(cut), out);
            filter.finish(out);
            return out;
        };
        std::string stripped;
        for (const std::string &line : lines)
            stripped += reference::removeCzechCharacters(line) + "\n";
        check(filtered(cistic::LineBreaks::ToLineFeed, true) == stripped);
        check(filtered(cistic::LineBreaks::ToSpace, false)
              == reference::removeLineBreaks(lines, cistic::kSpaceMode));
        check(filtered(cistic::LineBreaks::Remove, false)
              == reference::removeLineBreaks(lines, cistic::kDeleteMode));
        check(filtered(cistic::LineBreaks::Keep, true) == reference::removeCzechCharacters(input));
    }
    return 0;
}
