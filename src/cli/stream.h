// SPDX-License-Identifier: MIT
// The files, or standard input, as one stream through the filter to standard output.

#pragma once

#include "command_line.h"

#include <string>
#include <vector>

namespace cistic::cli {

// Returns the exit status. A file that cannot be read, or that is the output itself, is
// reported and skipped; a failed write ends the run.
int filterToStandardOutput(const Options &options, const std::vector<std::string> &files);

} // namespace cistic::cli
