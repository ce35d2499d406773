// SPDX-License-Identifier: MIT

#include "messages.h"

#include <clocale>

#ifdef _WIN32
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <windows.h>
#else
#include "text_operations.h"

#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>
#endif

namespace cistic::cli {
namespace {

#ifdef _WIN32
struct Translation
{
    const char *english;
    const char *czech;
};

// Generated from po/cs.po by cmake/po-to-cpp.cmake.
constexpr Translation kCzech[] = {
#include "cs_messages.inc"
};

bool czech = false;

// Whether the first language of a list such as "de:cs_CZ" that we have is Czech. English needs
// no catalogue, so it counts as had, unlike with gettext.
bool firstKnownIsCzech(std::string_view languages)
{
    while (!languages.empty()) {
        const std::size_t end = std::min(languages.find(':'), languages.size());
        const std::string_view language = languages.substr(0, end);
        if (language.substr(0, 2) == "cs")
            return true;
        if (language.substr(0, 2) == "en")
            return false;
        languages.remove_prefix(std::min(end + 1, languages.size()));
    }
    return false;
}

// As GNU gettext decides on Windows: the locale variables first, as a user of a Unix-like
// shell sets them, then the user's interface language; LANGUAGE, a list, overrides all but
// the C locale.
bool userWantsCzech()
{
    const auto variable = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    std::string_view locale = variable("LC_ALL");
    if (locale.empty())
        locale = variable("LC_MESSAGES");
    if (locale.empty())
        locale = variable("LANG");
    if (locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.")
        return false;
    if (!variable("LANGUAGE").empty())
        return firstKnownIsCzech(variable("LANGUAGE"));
    if (!locale.empty())
        return firstKnownIsCzech(locale);
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CZECH;
}
#else
constexpr const char *kDomain = "cistic-cli";

// The catalogues lie beside the program's own folder, wherever it was installed or unpacked.
void bindCatalogueBesideProgram()
{
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size())
        return; // not Linux: gettext's default folder
    program.resize(static_cast<std::size_t>(length));
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    ::bindtextdomain(kDomain, (folder + CISTIC_LOCALEDIR_FROM_BINDIR).c_str());
}
#endif

} // namespace

void setUpLanguage()
{
    std::setlocale(LC_ALL, ""); // the system's error texts and character classes too
#ifdef _WIN32
    czech = userWantsCzech();
#else
    bindCatalogueBesideProgram();
    // gettext converts the UTF-8 catalogue to the locale's character set, as strerror's texts
    // already are.
#endif
}

const char *tr(const char *english)
{
#ifdef _WIN32
    if (czech) {
        for (const Translation &translation : kCzech) {
            if (std::strcmp(translation.english, english) == 0)
                return translation.czech;
        }
    }
    return english;
#else
    return ::dgettext(kDomain, english);
#endif
}

std::string inLocaleCharset(std::string_view utf8)
{
#ifdef _WIN32
    return std::string(utf8); // the program's code page is UTF-8
#else
    const std::string charset = ::nl_langinfo(CODESET);
    if (charset == "UTF-8")
        return std::string(utf8);
    // Latin-2 has the Czech letters; where the charset lacks them (ASCII under LC_ALL=C), the
    // program's own job gives the plain letters.
    for (const std::string &text : {std::string(utf8), cistic::RemoveCzechCharacters(utf8)}) {
        const iconv_t converter = ::iconv_open(charset.c_str(), "UTF-8");
        if (converter == reinterpret_cast<iconv_t>(-1))
            break;
        std::string input = text;
        std::string output(4 * input.size() + 16, '\0');
        char *in = input.data();
        char *out = output.data();
        std::size_t inLeft = input.size();
        std::size_t outLeft = output.size();
        const bool converted = ::iconv(converter, &in, &inLeft, &out, &outLeft)
            != static_cast<std::size_t>(-1);
        ::iconv_close(converter);
        if (converted) {
            output.resize(output.size() - outLeft);
            return output;
        }
    }
    return cistic::RemoveCzechCharacters(utf8);
#endif
}

} // namespace cistic::cli
