// SPDX-License-Identifier: MIT

#include "quote.h"

#include "system.h"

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

// Where names are UTF-8 whatever the locale (Windows' C runtime knows no UTF-8 locale, but the
// program's code page is UTF-8, from its manifest): every valid character but the controls is
// shown.
Character utf8Character(std::string_view rest)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned char lead = byte(0);
    Character c;
    if (lead < 0x80) {
        c.code = lead;
        c.valid = true;
        c.printable = lead >= 0x20 && lead != 0x7F;
        return c;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return c;
    }
    if (rest.size() < length)
        return c;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return c;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return c;
    c.length = length;
    c.code = code;
    c.valid = true;
    c.printable = code >= 0xA0 && !isLayoutControl(code);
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

// Characters that make a shell word something else: globs, expansions, separators, quotes.
bool isShellSpecial(std::string_view text, std::size_t i)
{
    switch (text[i]) {
    case ' ': case '!': case '"': case '$': case '&': case '\'': case '(': case ')':
    case '*': case ';': case '<': case '=': case '>': case '?': case '[': case '\\':
    case '^': case '`': case '|':
        return true;
    case '#': case '~': // a comment, a home folder: only as the first character
        return i == 0;
    case '{': case '}': // a group only when alone
        return text.size() == 1;
    default:
        return false;
    }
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
    if (text.empty())
        return "''";
    bool special = false;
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
    // "it's" reads better than 'it'\''s'; inside "..." only $ ` \ " and ! would act.
    const char quote = singleQuote && text.find_first_of("$`\\\"!") == std::string_view::npos
        ? '"'
        : '\'';
    std::string result(1, quote);
    for (const char c : text) {
        if (c == '\'' && quote == '\'')
            result += "'\\''";
        else
            result += c;
    }
    result += quote;
    return result;
}

} // namespace cistic::cli
