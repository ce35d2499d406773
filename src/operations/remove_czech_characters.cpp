// SPDX-License-Identifier: MIT

#include "text_filter.h"
#include "text_operations.h"

namespace cistic {

void RemoveCzechCharactersInto(std::string_view line, std::string &out)
{
    TextFilter filter(LineBreaks::Keep, true);
    filter.feed(line, out);
    filter.finish(out);
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
