// SPDX-License-Identifier: MIT
// How the tool speaks: its messages on standard error, its text on standard output.

#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace cistic::cli {

// `pattern` (translated) with its %s replaced by the arguments, in order.
std::string withArguments(std::string_view pattern,
                          std::initializer_list<std::string_view> arguments);
std::string withArgument(std::string_view pattern, std::string_view argument);

// `text` on standard error, as it is.
void printToStandardError(std::string_view text);

// "cistic-cli: " + `message` on standard error.
void printError(std::string_view message);

// A file as messages name it: quoted for the shell, "standard input" for "-".
std::string displayName(const std::string &file);

// Writes `text` to standard output; returns 0, or 1 once a failed write is reported. A reader
// that has gone away (head, say) ends the tool by SIGPIPE; where that signal is ignored or
// blocked, the write fails, and that is reported, once, as cat reports it.
int printText(std::string_view text);

} // namespace cistic::cli
