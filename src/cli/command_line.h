// SPDX-License-Identifier: MIT
// The command line: its help texts, and what it asks for.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cistic::cli {

struct Options
{
    bool join = false;
    bool space = false;
    bool paragraphs = false;
    bool dehyphenate = false;
    bool decomposed = false;
    bool keepLineEnds = false; // strip; always in place
    bool inPlace = false;
    std::string backupSuffix; // with inPlace; empty: no backup
};

struct CommandLine
{
    // Whether there is work to do; if not, the help, the version or a usage error has been
    // printed, and the tool ends with `status`.
    bool run = false;
    int status = 0;
    Options options;
    std::vector<std::string> files; // "-" for standard input when none is named, but in place
};

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string_view> &args);

} // namespace cistic::cli
