// SPDX-License-Identifier: MIT
// The language of the tool's own texts: the user's, Czech or English.
//
// The texts are written in English in the code and wrapped in tr(); po/cs.po holds their Czech.
// On Linux and other POSIX systems gettext finds the catalogue built from it beside the
// program (bin/../share/locale) and follows the locale variables, in the locale's character
// set. Windows builds carry the Czech texts inside the program and pick by the user's language.

#pragma once

#include <string>
#include <string_view>

namespace cistic::cli {

// `english` in the user's language; `english` itself when there is no translation.
const char *tr(const char *english);

// A UTF-8 text that is the same in every language (a name) in the locale's character set,
// its Czech letters as plain ones where the charset lacks them (Č as C), rather than as bytes
// the terminal misreads.
std::string inLocaleCharset(std::string_view utf8);

} // namespace cistic::cli
