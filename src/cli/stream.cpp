// SPDX-License-Identifier: MIT

#include "stream.h"

#include "filter.h"
#include "messages.h"
#include "report.h"
#include "system.h"

#include <cerrno>

namespace cistic::cli {
namespace {

// One input: a named file, or standard input for "-".
class Input
{
public:
    explicit Input(const std::string &path)
    {
        if (path == "-")
            m_file = os::kStandardInput;
        else if ((m_error = os::openForReading(path, m_file)))
            m_file = -1;
        else
            m_owned = true;
    }
    ~Input()
    {
        if (m_owned)
            os::close(m_file);
    }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Up to `size` bytes; 0 at the end and on an error (see error()).
    std::size_t read(char *buffer, std::size_t size)
    {
        std::size_t got = 0;
        if (m_file >= 0 && !m_error)
            m_error = os::read(m_file, buffer, size, got);
        return m_error ? 0 : got;
    }

    const os::Error &error() const { return m_error; }

    // A regular file that standard output writes to as well: reading it would read back
    // what the tool writes, without end for an appending output.
    bool isStandardOutput() const
    {
        return m_file >= 0 && os::mayReadBack(m_file, os::kStandardOutput);
    }

private:
    os::File m_file = -1;
    bool m_owned = false;
    os::Error m_error;
};

} // namespace

int filterToStandardOutput(const Options &options, const std::vector<std::string> &files)
{
    // When standard output is closed, the first file opened would take its place and be
    // taken for the output.
    if (!os::isOpen(os::kStandardOutput)) {
        printError(std::string(tr("standard output")) + ": "
                   + os::errorText(os::errnoError(EBADF)));
        return 1;
    }
    Filter filter(options);
    std::vector<char> buffer(kChunkSize);
    int status = 0;
    bool anyInputRead = false; // join's closing LF belongs to a line that was read
    for (const std::string &file : files) {
        Input input(file);
        if (input.isStandardOutput()) {
            printError(withArgument(tr("%s: input file is output file"), displayName(file)));
            status = 1;
            continue;
        }
        while (const std::size_t got = input.read(buffer.data(), buffer.size())) {
            anyInputRead = true;
            if (printText(filter.feed({buffer.data(), got})) != 0)
                return 1;
        }
        if (!input.error()) {
            anyInputRead = true; // an empty file too
        } else {
            printError(displayName(file) + ": " + os::errorText(input.error()));
            status = 1;
        }
    }
    // With nothing read, even the LF would be a line the user never gave, written perhaps
    // into the very file that was refused (`join f 1<>f`).
    if (!anyInputRead)
        return status;
    if (printText(filter.finish()) != 0)
        return 1;
    return status;
}

} // namespace cistic::cli
