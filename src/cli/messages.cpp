// SPDX-License-Identifier: MIT

#include "messages.h"

#include "system.h"
#include "text_operations.h"

namespace cistic::cli {

const char *tr(const char *english)
{
    return os::translate(english);
}

std::string inLocaleCharset(std::string_view utf8)
{
    // Latin-2 has the Czech letters; where the charset lacks them (ASCII under LC_ALL=C), the
    // program's own job gives the plain letters.
    const std::string plain = RemoveCzechCharacters(utf8);
    std::string converted;
    for (const std::string_view text : {utf8, std::string_view(plain)}) {
        if (os::toLocaleCharset(text, converted))
            return converted;
    }
    return plain;
}

} // namespace cistic::cli
