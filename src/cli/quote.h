// SPDX-License-Identifier: MIT
// File names and arguments as messages show them.

#pragma once

#include <string>
#include <string_view>

namespace cistic::cli {

// `text` as the user's shell would need it typed, the way `ls --quoting-style=shell-escape`
// writes it for sh: as it is when that is safe; in '...' (or "..." around a ') when the shell
// would read a character of it specially, on Windows in "..." as cmd.exe reads it; in $'...'
// with octal, \n-style or \u escapes when any byte or character is not printable in the
// current locale (controls, invalid bytes, line separators, the bidirectional controls that
// reorder what the terminal shows); an empty text as '' (""). A name can then neither fake a
// line of its own nor drive the terminal, and pasting it back into a shell gives the same
// bytes (in cmd.exe, unless a %...% in it names a variable).
std::string shellQuoted(std::string_view text);

} // namespace cistic::cli
