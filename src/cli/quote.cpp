// SPDX-License-Identifier: MIT

#include "quote.h"

#include "system.h"
#include "utf8.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace cistic::cli {
namespace {

struct Character
{
    std::size_t length = 1; // bytes; an invalid byte stands alone
    char32_t code = 0;
    bool valid = false;
    bool printable = false;
};

// Characters a terminal does not show as themselves although the locale may call them
// printable: they break the line or reorder the text around them.
bool isLayoutControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Where names are UTF-8 whatever the locale (on Windows, from the wide command line, while its
// C runtime knows no UTF-8 locale): every valid character but the controls is shown.
Character utf8Character(std::string_view rest)
{
    const utf8::Character decoded
        = utf8::decode(reinterpret_cast<const unsigned char *>(rest.data()), rest.size());
    Character c;
    if (decoded.codePoint == utf8::kInvalid)
        return c;
    c.length = decoded.length;
    c.code = decoded.codePoint;
    c.valid = true;
    c.printable = c.code < 0x80 ? c.code >= 0x20 && c.code != 0x7F
                                : c.code >= 0xA0 && !isLayoutControl(c.code);
    return c;
}

// What the user's locale (LC_CTYPE) calls a character, and whether it calls it printable.
Character localeCharacter(std::string_view rest)
{
    Character c;
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, rest.data(), rest.size(), &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2))
        return c;
    c.length = length == 0 ? 1 : length; // a NUL byte
    c.code = static_cast<char32_t>(wide);
    c.valid = true;
    c.printable = length != 0 && std::iswprint(static_cast<wint_t>(wide))
        && !isLayoutControl(c.code);
    return c;
}

Character nextCharacter(std::string_view rest)
{
    return os::namesAreUtf8() ? utf8Character(rest) : localeCharacter(rest);
}

// Whether the shell would read the character at `i` specially.
bool isShellSpecial(std::string_view text, std::size_t i)
{
    const auto among = [&](std::string_view characters) {
        return characters.find(text[i]) != std::string_view::npos;
    };
    return among(os::kShell.special) || (i == 0 && among(os::kShell.specialFirst))
        || (text.size() == 1 && among(os::kShell.specialAlone));
}

constexpr std::string_view kNamedControls = "\a\b\t\n\v\f\r";
constexpr std::string_view kControlNames = "abtnvfr";

std::string escapedForDollarQuotes(std::string_view text)
{
    std::string result = "$'";
    while (!text.empty()) {
        const Character c = nextCharacter(text);
        char escape[16];
        if (c.printable) {
            if (c.code == '\\' || c.code == '\'')
                result += '\\';
            result.append(text.substr(0, c.length));
        } else if (const std::size_t named = c.valid && c.length == 1
                       ? kNamedControls.find(static_cast<char>(c.code))
                       : std::string_view::npos;
                   named != std::string_view::npos) {
            result += '\\';
            result += kControlNames[named];
        } else if (c.valid && c.length > 1) {
            // Bash writes \u back in the locale's encoding: the same bytes again.
            if (c.code > 0xFFFF)
                std::snprintf(escape, sizeof escape, "\\U%08X", static_cast<unsigned>(c.code));
            else
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c.code));
            result += escape;
        } else {
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(text[0]));
            result += escape;
        }
        text.remove_prefix(c.length);
    }
    return result + "'";
}

} // namespace

std::string shellQuoted(std::string_view text)
{
    const char quote = os::kShell.quote;
    bool special = text.empty();
    bool singleQuote = false;
    for (std::string_view rest = text; !rest.empty();) {
        const Character c = nextCharacter(rest);
        if (!c.printable)
            return escapedForDollarQuotes(text);
        const std::size_t i = text.size() - rest.size();
        special = special || isShellSpecial(text, i);
        singleQuote = singleQuote || text[i] == '\'';
        rest.remove_prefix(c.length);
    }
    if (!special)
        return std::string(text);
    std::string result(1, quote);
    if (quote == '"') {
        // cmd.exe: "..." keeps all but itself, which a program reads doubled as one.
        for (const char c : text)
            result.append(c == '"' ? 2 : 1, c);
        return result + '"';
    }
    // sh: "it's" reads better than 'it'\''s'; inside "..." only $ ` \ " and ! would act.
    if (singleQuote && text.find_first_of("$`\\\"!") == std::string_view::npos)
        result[0] = '"';
    for (const char c : text) {
        if (c == '\'' && result[0] == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + result[0];
}

} // namespace cistic::cli
