// SPDX-License-Identifier: MIT

#include "text_filter.h"
#include "text_operations.h"

#include <functional>

namespace cistic {

void RemoveCzechCharactersInto(std::string_view line, std::string &out)
{
    const std::less<const char *> before;
    if (!before(line.data(), out.data()) && before(line.data(), out.data() + out.capacity())) {
        RemoveCzechCharactersInto(std::string(line), out); // growing `out` may move `line`
        return;
    }
    // One call per line is how the window uses it: grow `out` once, not per step.
    TextFilter filter(LineBreaks::Keep, true);
    const std::size_t start = out.size();
    out.resize(start + TextFilter::maxOutput(line.size()));
    char *const result = out.data() + start;
    const std::size_t written = filter.feed(line, result);
    out.resize(start + written + filter.finish(result + written));
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
