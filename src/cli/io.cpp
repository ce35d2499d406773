// SPDX-License-Identifier: MIT

#include "io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <utility>

#ifdef _WIN32
#include <cstdlib>
#include <io.h>
#include <windows.h>

#include "windows_console.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cistic::cli {
namespace {

#ifdef _WIN32
// The system's error code of the last failure, for its text in the user's language.
unsigned long lastSystemError = 0;

int openForReading(const char *path)
{
    _doserrno = 0;
    const int fd = ::_open(path, _O_RDONLY | _O_BINARY);
    lastSystemError = _doserrno;
    // A wildcard pattern that matched nothing reaches us as it was typed; no file has such a
    // name, and "missing" says so better than the system's "invalid name".
    if (fd < 0 && lastSystemError == ERROR_INVALID_NAME && std::strpbrk(path, "*?")) {
        lastSystemError = ERROR_FILE_NOT_FOUND;
        errno = ENOENT;
    }
    return fd;
}
long readSome(int fd, char *buffer, std::size_t size)
{
    _doserrno = 0;
    const long got =
        ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    lastSystemError = _doserrno;
    return got;
}
// WriteFile rather than _write: the C runtime turns a closed pipe into "Invalid argument"
// and does not keep the system's error.
long writeSome(const char *bytes, std::size_t size)
{
    DWORD written = 0;
    if (::WriteFile(reinterpret_cast<HANDLE>(::_get_osfhandle(1)), bytes,
                    static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &written,
                    nullptr))
        return static_cast<long>(written);
    lastSystemError = ::GetLastError();
    switch (lastSystemError) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: // what Wine says
        // A Unix filter dies of SIGPIPE here, quietly; Windows has no such signal.
        std::exit(1);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_ACCESS_DENIED:
        errno = EACCES;
        break;
    case ERROR_INVALID_HANDLE:
        errno = EBADF;
        break;
    default:
        errno = EIO;
    }
    return -1;
}
void closeFile(int fd)
{
    ::_close(fd);
}

UINT originalConsoleOutputCodePage = 0;

void restoreConsoleOutputCodePage()
{
    ::SetConsoleOutputCP(originalConsoleOutputCodePage);
}

bool isConsole(DWORD standardHandle)
{
    DWORD mode;
    return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode);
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
    // Bytes as they are, LF without CR, into files and pipes too.
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    // Our texts are UTF-8; a console shows its own code page (437, 852) unless told. The
    // console outlives us, so it gets its code page back for the programs after us.
    if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
        originalConsoleOutputCodePage = ::GetConsoleOutputCP();
        if (originalConsoleOutputCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
            std::atexit(restoreConsoleOutputCodePage);
    }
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
        m_error = systemErrorText(errno);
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
            m_error = systemErrorText(errno);
            return 0;
        }
    }
}

#ifdef _WIN32
bool InputFile::isStandardOutput() const
{
    const auto handle = [](int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); };
    return m_fd >= 0 && windows::maySameFile(handle(m_fd), handle(1));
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

bool standardOutputIsOpen()
{
#ifdef _WIN32
    // The C runtime gives -2 for a descriptor that a program started without handles has.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(1));
    return handle != INVALID_HANDLE_VALUE && handle != reinterpret_cast<HANDLE>(-2)
        && handle != nullptr;
#else
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF;
#endif
}

#ifdef _WIN32
std::string systemErrorText(int errnoValue)
{
    // The C runtime knows only English texts for its errno values; the system's own code
    // has one in the user's language.
    const unsigned long code = std::exchange(lastSystemError, 0);
    return code != 0 ? windows::errorText(code) : std::strerror(errnoValue);
}
#else
std::string systemErrorText(int errnoValue)
{
    return std::strerror(errnoValue);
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
