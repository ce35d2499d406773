// SPDX-License-Identifier: MIT
// The seam's POSIX side (Linux first; the extended attributes are Linux's).

#include "system.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace cistic::cli::os {
namespace {

constexpr const char *kDomain = "cistic-cli";

Error lastError()
{
    return Error{errno, 0};
}

// The catalogues lie beside the program's own folder, wherever it was installed or unpacked.
void bindCatalogueBesideProgram()
{
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size())
        return; // not Linux: gettext's default folder
    program.resize(static_cast<std::size_t>(length));
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    ::bindtextdomain(kDomain, (folder + CISTIC_LOCALEDIR_FROM_BINDIR).c_str());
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

} // namespace

std::vector<std::string> arguments(int argc, char *argv[])
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string errorText(Error error)
{
    return std::strerror(error.code);
}

void prepareStandardStreams()
{
    // Nothing: bytes are bytes. SIGPIPE is left as the tool found it: at its default a closed
    // pipe ends the tool quietly; ignored by whoever started it, the failed write is reported,
    // as cat and sed do.
}

void reportFileSizeLimitAsError()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void setUpLanguage()
{
    std::setlocale(LC_ALL, ""); // the system's error texts and character classes too
    bindCatalogueBesideProgram();
    // gettext converts the UTF-8 catalogue to the locale's character set, as strerror's texts
    // already are.
}

const char *translate(const char *english)
{
    return ::dgettext(kDomain, english);
}

bool toLocaleCharset(std::string_view utf8, std::string &converted)
{
    const std::string charset = ::nl_langinfo(CODESET);
    if (charset == "UTF-8") {
        converted = utf8;
        return true;
    }
    const iconv_t converter = ::iconv_open(charset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input(utf8);
    converted.assign(4 * input.size() + 16, '\0');
    char *in = input.data();
    char *out = converted.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = converted.size();
    const bool done =
        ::iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    converted.resize(converted.size() - outLeft);
    return done;
}

bool namesAreUtf8()
{
    return false; // as the locale says
}

const char *const kPathSeparators = "/";

// Globs, expansions, separators, quotes; a comment, a home folder; a group.
const Shell kShell{" !\"$&'()*;<=>?[\\^`|", "#~", "{}", '\''};

Error openForReading(const std::string &path, File &file)
{
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return file < 0 ? lastError() : Error{};
}

void close(File file)
{
    ::close(file);
}

Error read(File file, char *buffer, std::size_t size, std::size_t &got)
{
    for (;;) {
        const ssize_t read = ::read(file, buffer, size);
        if (read >= 0) {
            got = static_cast<std::size_t>(read);
            return {};
        }
        if (errno != EINTR)
            return lastError();
    }
}

Error writeAll(File file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            return lastError();
        if (written == 0)
            return errnoError(EIO);
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool isOpen(File file)
{
    return ::fcntl(file, F_GETFD) != -1 || errno != EBADF;
}

FileId identify(File file)
{
    FileId id;
    struct stat status;
    if (::fstat(file, &status) != 0)
        return id;
    id.known = true;
    id.volume = static_cast<std::uint64_t>(status.st_dev);
    const auto inode = static_cast<std::uint64_t>(status.st_ino);
    std::memcpy(id.id.data(), &inode, sizeof inode);
    return id;
}

bool mayReadBack(File input, File output)
{
    struct stat in;
    struct stat out;
    return ::fstat(input, &in) == 0 && ::fstat(output, &out) == 0 && S_ISREG(out.st_mode)
        && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

Error followLinks(const std::string &path, std::string &target)
{
    target = path;
    for (int links = 0; links < 40; ++links) { // Linux's own limit before ELOOP
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0)
            return lastError();
        if (!S_ISLNK(status.st_mode))
            return {};
        std::string next(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 4096,
                         '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return lastError();
        next.resize(static_cast<std::size_t>(length));
        if (next.empty() || next.front() != '/')
            next.insert(0, target.substr(0, target.rfind('/') + 1));
        target = next;
    }
    return errnoError(ELOOP);
}

// What is not a regular file is refused before it is opened: a socket cannot be opened at
// all, a FIFO or device would be read. Checked again once open, for what changed in between.
Error openOriginal(const std::string &path, File &file, bool &regular)
{
    file = -1;
    struct stat status;
    regular = ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
    if (!regular)
        return {};
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return lastError();
    regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    return {};
}

Error createNew(const std::string &path, File &file)
{
    file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return file < 0 ? lastError() : Error{};
}

// The original's owner and group where we may give them (root may; others only a group they
// are in), its extended attributes and ACL, then its mode bits, never wider than they were:
// without set-user-ID when the owner is ours, without set-group-ID when the group is ours, and
// then the group's bits no more than the others' had (the members of our group had only
// those).
Error copyAccess(File from, File to)
{
    struct stat status;
    if (::fstat(from, &status) != 0)
        return lastError();
    mode_t mode = status.st_mode & 07777;
    if (::fchown(to, status.st_uid, status.st_gid) != 0) {
        mode &= ~mode_t(S_ISUID);
        if (::fchown(to, static_cast<uid_t>(-1), status.st_gid) != 0)
            mode &= ~mode_t(S_ISGID | (S_IRWXG & ~((mode & S_IRWXO) << 3)));
    }
    if (const int error = copyAttributes(from, to))
        return errnoError(error);
    // Last: a chmod on a file with an ACL sets its mask, which then is the original's again.
    return ::fchmod(to, mode) == 0 ? Error{} : lastError();
}

// The data and what is needed to read it back (its size), before the rename makes it the file;
// fdatasync leaves out the timestamps: a quarter less time than fsync on 1,000 small files.
Error syncAndClose(File file)
{
#ifdef __linux__
    const Error synced = ::fdatasync(file) == 0 ? Error{} : lastError();
#else
    const Error synced = ::fsync(file) == 0 ? Error{} : lastError();
#endif
    return ::close(file) == 0 ? synced : lastError();
}

// An older backup is replaced at once, and the original keeps its name throughout. Where the
// backup name already is a link to the original, rename() does nothing and leaves the scratch
// name: it goes too.
Error keepAs(const std::string &original, const std::string &scratch, const std::string &backup)
{
    if (::link(original.c_str(), scratch.c_str()) != 0)
        return lastError();
    const Error error = ::rename(scratch.c_str(), backup.c_str()) == 0 ? Error{} : lastError();
    ::unlink(scratch.c_str());
    return error;
}

Error replace(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? Error{} : lastError();
}

void remove(const std::string &path)
{
    ::unlink(path.c_str());
}

} // namespace cistic::cli::os
