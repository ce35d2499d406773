// SPDX-License-Identifier: MIT
// cistic-cli's Windows manners: system error texts in the user's language, and a same-file
// check that fails safe. (Wildcards in file arguments are expanded before main() runs; see
// windows_console.cpp.) Compiled on Windows only.

#pragma once

#include <string>

namespace cistic::cli::windows {

// The text of a system error code (GetLastError(), _doserrno) in the user's language, as
// UTF-8, without the final full stop and line break, as strerror gives it on Linux.
std::string errorText(unsigned long code);

// Whether reading `input` could read back what goes to `output`: true when both are one file
// on disk, and also when `output` is a disk file that cannot be told apart from `input`.
bool maySameFile(void *input, void *output);

// The volume and the 16-byte identifier of the file that `handle` is open on, or false.
bool identify(void *handle, unsigned long long &volume, unsigned char *id);

} // namespace cistic::cli::windows
