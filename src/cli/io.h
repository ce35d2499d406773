// SPDX-License-Identifier: MIT
// The command-line tool's platform layer: unbuffered reading and writing of byte streams, with
// errors reported as text instead of lost.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cistic::cli {

// Sets the standard streams up for raw bytes: binary mode on Windows; on POSIX a closed pipe
// ends the tool by SIGPIPE, quietly, as it ends cat or sed, even if whoever started the tool
// ignored the signal. A Windows console is switched to UTF-8 until the program ends.
void prepareStandardStreams();

class InputFile
{
public:
    // Opens `path`, or standard input for "-". Check error() afterwards.
    explicit InputFile(const std::string &path);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Reads up to `size` bytes; returns 0 at the end and on an error (see error()).
    std::size_t read(char *buffer, std::size_t size);

    // Why the last step failed, or empty.
    const std::string &error() const { return m_error; }

    // The file is a regular file that standard output writes to as well: reading it would read
    // back what the tool writes, without end for an appending output.
    bool isStandardOutput() const;

private:
    int m_fd = -1;
    bool m_ownsFd = false;
    std::string m_error;
};

// Whether standard output is open at all. When it is not, the first file opened would take its
// place and be taken for the output.
bool standardOutputIsOpen();

// Why a system call failed, in the user's language: strerror(errnoValue), or on Windows the
// system's own text for the failure that set it.
std::string systemErrorText(int errnoValue);

// Writes all of `bytes` to standard output; returns 0, or the errno value of the failure.
// On Windows a closed pipe ends the program quietly with status 1, as SIGPIPE would on Unix.
int writeToStandardOutput(std::string_view bytes);

} // namespace cistic::cli
