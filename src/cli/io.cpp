// SPDX-License-Identifier: MIT

#include "io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "windows_console.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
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
#endif
    // SIGPIPE is left as the tool found it: at its default a closed pipe ends the tool quietly;
    // ignored by whoever started it, the failed write is reported, as cat and sed do.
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

void reportFileSizeLimitAsError()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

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

// In-place editing. The steps are the same everywhere; the few calls that differ are in
// namespace `files`, POSIX first, then Windows.
namespace cistic::cli {
namespace files {
namespace {

#ifndef _WIN32
constexpr const char *kSeparators = "/";

// Link by link, so that the names in messages stay the ones the user gave, and a relative
// link is read from its own folder, as the kernel reads it.
int followLinks(const std::string &path, std::string &target)
{
    target = path;
    for (int links = 0; links < 40; ++links) { // Linux's own limit before ELOOP
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0)
            return errno;
        if (!S_ISLNK(status.st_mode))
            return 0;
        std::string next(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 4096,
                         '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return errno;
        next.resize(static_cast<std::size_t>(length));
        if (next.empty() || next.front() != '/')
            next.insert(0, target.substr(0, target.rfind('/') + 1));
        target = next;
    }
    return ELOOP;
}

FileId identify(int fd)
{
    FileId file;
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return file;
    file.known = true;
    file.volume = static_cast<std::uint64_t>(status.st_dev);
    const auto inode = static_cast<std::uint64_t>(status.st_ino);
    std::memcpy(file.id.data(), &inode, sizeof inode);
    return file;
}

// Without blocking on a FIFO, which is refused anyway.
// What is not a regular file is refused before it is opened: a socket cannot be opened at
// all, a FIFO or device would be read. Checked again once open, for what changed in between.
int openOriginal(const std::string &path, bool &regular)
{
    struct stat status;
    regular = ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
    if (!regular)
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    regular = fd < 0 || (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode));
    return fd;
}

int createNew(const std::string &path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

#ifdef __linux__
constexpr const char *kAccessAcl = "system.posix_acl_access";

// The attribute `name` of `fd`, or false.
bool attribute(int fd, const char *name, std::string &value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) // grown in between: again
            return false;
    }
}

// The original's extended attributes, where the file system and our rights take them (user.*,
// security.* for root, ...). Its access ACL is the one that must come over, whatever the
// folder's default ACL gave the new file: without it, the old mask would become the group's
// bits. A file without one loses the ACL it inherited.
int copyAttributes(int from, int to)
{
    std::string names;
    for (ssize_t size; (size = ::flistxattr(from, nullptr, 0)) > 0;) {
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        names.clear();
        if (errno != ERANGE)
            break;
    }
    bool hasAcl = false;
    std::string value;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char *name = names.c_str() + at;
        if (!attribute(from, name, value))
            continue;
        const bool acl = std::strcmp(name, kAccessAcl) == 0;
        hasAcl = hasAcl || acl;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && acl)
            return errno;
    }
    if (!hasAcl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA
        && errno != ENOTSUP)
        return errno;
    return 0;
}
#else
int copyAttributes(int, int)
{
    return 0;
}
#endif

// The original's owner and group where we may give them (root may; others only a group they
// are in), its extended attributes and ACL, then its mode bits, never wider than they were:
// without set-user-ID when the owner is ours, without set-group-ID when the group is ours, and
// then the group's bits no more than the others' had (the members of our group had only
// those).
int copyAccess(int from, int to)
{
    struct stat status;
    if (::fstat(from, &status) != 0)
        return errno;
    mode_t mode = status.st_mode & 07777;
    if (::fchown(to, status.st_uid, status.st_gid) != 0) {
        mode &= ~mode_t(S_ISUID);
        if (::fchown(to, static_cast<uid_t>(-1), status.st_gid) != 0)
            mode &= ~mode_t(S_ISGID | (S_IRWXG & ~((mode & S_IRWXO) << 3)));
    }
    if (const int error = copyAttributes(from, to))
        return error;
    // Last: a chmod on a file with an ACL sets its mask, which then is the original's again.
    return ::fchmod(to, mode) == 0 ? 0 : errno;
}

long writeTo(int fd, const char *bytes, std::size_t size)
{
    return ::write(fd, bytes, size);
}

// The data and what is needed to read it back (its size), before the rename makes it the file;
// fdatasync leaves out the timestamps: a quarter less time than fsync on 1,000 small files.
int syncAndClose(int fd)
{
#ifdef __linux__
    const int synced = ::fdatasync(fd) == 0 ? 0 : errno;
#else
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
#endif
    return ::close(fd) == 0 ? synced : errno;
}

// A hard link under a unique name, then renamed over the backup name: an older backup is
// replaced at once, and the original keeps its name throughout. Where the backup name already
// is a link to the original, rename() does nothing and leaves the unique name: it goes too.
int keepAs(const std::string &original, const std::string &temporary, const std::string &backup)
{
    if (::link(original.c_str(), temporary.c_str()) != 0)
        return errno;
    const int error = ::rename(temporary.c_str(), backup.c_str()) == 0 ? 0 : errno;
    ::unlink(temporary.c_str());
    return error;
}

int replace(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void remove(const std::string &path)
{
    ::unlink(path.c_str());
}
#else
// ---- Windows: names in UTF-16; symbolic links are not followed; the file is replaced with
// MoveFileExW, which keeps no owner or security of the original beyond its folder's. ----
constexpr const char *kSeparators = "/\\";

std::wstring wide(const std::string &utf8)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                          result.data(), size);
    return result;
}

int errnoOfLastError()
{
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

int followLinks(const std::string &path, std::string &target)
{
    target = path;
    return 0;
}

int openOriginal(const std::string &path, bool &regular)
{
    const int fd = ::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY);
    struct _stat64 status;
    regular = fd < 0 || (::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFREG));
    return fd;
}

int createNew(const std::string &path)
{
    return ::_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
}

int copyAccess(int, int)
{
    return 0;
}

FileId identify(int fd)
{
    FileId file;
    unsigned long long volume = 0;
    file.known = windows::identify(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), volume,
                                   file.id.data());
    file.volume = volume;
    return file;
}

long writeTo(int fd, const char *bytes, std::size_t size)
{
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

int syncAndClose(int fd)
{
    const int synced = ::_commit(fd) == 0 ? 0 : errno;
    return ::_close(fd) == 0 ? synced : errno;
}

int keepAs(const std::string &original, const std::string &, const std::string &backup)
{
    return ::CopyFileW(wide(original).c_str(), wide(backup).c_str(), FALSE)
        ? 0
        : errnoOfLastError();
}

int replace(const std::string &from, const std::string &to)
{
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        ? 0
        : errnoOfLastError();
}

void remove(const std::string &path)
{
    ::_wunlink(wide(path).c_str());
}
#endif

// A name in the folder of `beside` that no file has yet, hidden as editors hide theirs.
std::string unusedName(const std::string &beside)
{
    static std::mt19937_64 random(
        std::random_device{}()
        ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t separator = beside.find_last_of(kSeparators);
    std::string name = beside.substr(0, separator == std::string::npos ? 0 : separator + 1);
    name += ".cistic-cli.";
    for (int i = 0; i < 8; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

} // namespace
} // namespace files

void StreamComparison::take(std::string_view bytes, bool fromFirst)
{
    if (!m_equal || bytes.empty())
        return;
    if (m_ahead.empty() || m_firstAhead == fromFirst) {
        m_firstAhead = fromFirst;
        m_ahead.append(bytes);
        return;
    }
    const std::size_t common = std::min(bytes.size(), m_ahead.size());
    if (m_ahead.compare(0, common, bytes.substr(0, common)) != 0) {
        m_equal = false;
        m_ahead = std::string();
        return;
    }
    m_ahead.erase(0, common);
    if (m_ahead.empty() && bytes.size() > common) {
        m_firstAhead = fromFirst;
        m_ahead.append(bytes.substr(common));
    }
}

InPlaceEdit::InPlaceEdit(const std::string &path)
{
    if (const int error = files::followLinks(path, m_target)) {
        fail(Step::Open, error);
        return;
    }
    bool regular = false;
    m_input = files::openOriginal(m_target, regular);
    if (m_input < 0 || !regular) {
        fail(regular ? Step::Open : Step::NotRegular, regular ? errno : 0);
        return;
    }
    m_originalId = files::identify(m_input);
    for (int attempt = 0; attempt < 100 && m_output < 0; ++attempt) {
        m_temporary = files::unusedName(m_target);
        m_output = files::createNew(m_temporary);
        if (m_output < 0 && errno != EEXIST)
            break;
    }
    if (m_output < 0) {
        const int error = errno;
        m_temporary.clear();
        fail(Step::CreateTemporary, error);
        return;
    }
    m_resultId = files::identify(m_output);
    if (const int error = files::copyAccess(m_input, m_output))
        fail(Step::Access, error);
}

InPlaceEdit::~InPlaceEdit()
{
    if (m_input >= 0)
        closeFile(m_input);
    if (m_output >= 0)
        closeFile(m_output);
    if (!m_temporary.empty())
        files::remove(m_temporary);
}

bool InPlaceEdit::fail(Step step, int error)
{
    if (m_step == Step::None) {
        m_step = step;
        m_error = error;
    }
    return false;
}

std::string InPlaceEdit::error() const
{
    return m_error != 0 ? std::strerror(m_error) : std::string();
}

std::size_t InPlaceEdit::read(char *buffer, std::size_t size)
{
    if (m_step != Step::None)
        return 0;
    for (;;) {
        const long got = readSome(m_input, buffer, size);
        if (got >= 0) {
            m_unchanged.first({buffer, static_cast<std::size_t>(got)});
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            return fail(Step::Read, errno), 0;
    }
}

bool InPlaceEdit::write(std::string_view bytes)
{
    m_unchanged.second(bytes);
    while (m_step == Step::None && !bytes.empty()) {
        const long written = files::writeTo(m_output, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            return fail(Step::Write, errno);
        if (written == 0)
            return fail(Step::Write, EIO);
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return m_step == Step::None;
}

bool InPlaceEdit::commit(const std::string &backupSuffix)
{
    if (m_step != Step::None)
        return false;
    const int output = std::exchange(m_output, -1);
    if (m_unchanged.equal()) {
        // The new file is the original's copy: as the backup, or for nothing.
        if (backupSuffix.empty()) {
            closeFile(output);
            return true; // the destructor removes it
        }
        if (const int error = files::syncAndClose(output))
            return fail(Step::Write, error);
        m_backup = m_target + backupSuffix;
        if (const int error = files::replace(m_temporary, m_backup))
            return fail(Step::Backup, error);
        m_temporary.clear();
        return true;
    }
    if (const int error = files::syncAndClose(output))
        return fail(Step::Write, error);
    closeFile(std::exchange(m_input, -1)); // Windows replaces no file that is open
    if (!backupSuffix.empty()) {
        m_backup = m_target + backupSuffix;
        if (const int error = files::keepAs(m_target, files::unusedName(m_target), m_backup))
            return fail(Step::Backup, error);
    }
    if (const int error = files::replace(m_temporary, m_target))
        return fail(Step::Replace, error);
    m_temporary.clear();
    return true;
}

} // namespace cistic::cli
