// SPDX-License-Identifier: MIT

#include "io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cistic::cli {
namespace {

#ifdef _WIN32
int openForReading(const char *path)
{
    return ::_open(path, _O_RDONLY | _O_BINARY);
}
long readSome(int fd, char *buffer, std::size_t size)
{
    return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long writeSome(const char *bytes, std::size_t size)
{
    return ::_write(1, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
void closeFile(int fd)
{
    ::_close(fd);
}
#else
int openForReading(const char *path)
{
    return ::open(path, O_RDONLY | O_CLOEXEC);
}
long readSome(int fd, char *buffer, std::size_t size)
{
    return ::read(fd, buffer, size);
}
long writeSome(const char *bytes, std::size_t size)
{
    return ::write(STDOUT_FILENO, bytes, size);
}
void closeFile(int fd)
{
    ::close(fd);
}
#endif

} // namespace

void prepareStandardStreams()
{
#ifdef _WIN32
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
#else
    std::signal(SIGPIPE, SIG_DFL);
#endif
}

InputFile::InputFile(const std::string &path)
{
    if (path == "-") {
        m_fd = 0;
        return;
    }
    m_fd = openForReading(path.c_str());
    if (m_fd < 0)
        m_error = std::strerror(errno);
    else
        m_ownsFd = true;
}

InputFile::~InputFile()
{
    if (m_ownsFd)
        closeFile(m_fd);
}

std::size_t InputFile::read(char *buffer, std::size_t size)
{
    if (m_fd < 0)
        return 0;
    for (;;) {
        const long got = readSome(m_fd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR) {
            m_error = std::strerror(errno);
            return 0;
        }
    }
}

#ifdef _WIN32
bool InputFile::isStandardOutput() const
{
    return false;
}
#else
bool InputFile::isStandardOutput() const
{
    struct stat input;
    struct stat output;
    return m_fd >= 0 && ::fstat(m_fd, &input) == 0 && ::fstat(STDOUT_FILENO, &output) == 0
        && S_ISREG(output.st_mode) && input.st_dev == output.st_dev
        && input.st_ino == output.st_ino;
}
#endif

int writeToStandardOutput(std::string_view bytes)
{
    while (!bytes.empty()) {
        const long written = writeSome(bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace cistic::cli
