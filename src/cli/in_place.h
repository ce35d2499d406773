// SPDX-License-Identifier: MIT
// -i: each file gets its own result in its own place.

#pragma once

#include "command_line.h"

#include <string>
#include <vector>

namespace cistic::cli {

// Returns the exit status. A file that cannot be edited is reported and left as it was; a
// file named again is reported and skipped; the others are edited.
int editInPlace(const Options &options, const std::vector<std::string> &files);

} // namespace cistic::cli
