// SPDX-License-Identifier: MIT
// cistic-cli's one seam with the operating system: everything the tool's logic asks of it
// goes through here. system_posix.cpp is its POSIX side, system_windows.cpp its Windows side;
// the build compiles one of the two.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cistic::cli::os {

// Why a call failed: the errno value that the logic tests, and for the message the system's
// own code where it has one of its own (Windows), whose text is in the user's language.
struct Error
{
    int code = 0; // an errno value; 0: no error
    unsigned long system = 0;

    explicit operator bool() const { return code != 0; }
};

// An error the tool names itself (EBADF for a closed output, say).
inline Error errnoError(int code)
{
    return Error{code, 0};
}

// The error's text in the user's language, as strerror gives it: no final full stop.
std::string errorText(Error error);

// ---- Start-up and language ----

// The arguments after the program's name. On Windows they come from the wide command line,
// in UTF-8 whatever the program's code page, with wildcards expanded as console tools do;
// elsewhere they are `argv` as given.
std::vector<std::string> arguments(int argc, char *argv[]);

// Binary standard streams. SIGPIPE is left as the tool found it.
void prepareStandardStreams();

// A file beyond the size limit (ulimit -f) is a write error like a full disk, not a signal
// that ends the tool before it can clean up after itself.
void reportFileSizeLimitAsError();

// Sets the C locale from the environment and finds the Czech texts: gettext's catalogue
// beside the program, or on Windows the texts built in.
void setUpLanguage();

// `english` in the user's language; `english` itself when there is no translation.
const char *translate(const char *english);

// `utf8` in the locale's character set, or false where the charset lacks a character of it.
bool toLocaleCharset(std::string_view utf8, std::string &converted);

// Whether file names and arguments are UTF-8 whatever the locale says (Windows, where they
// come from the wide command line while its C runtime knows no UTF-8 locale).
bool namesAreUtf8();

// The shell whose users read the names in messages (sh, cmd.exe): the characters that make
// a word something else anywhere in it, as its first character, or alone, and its quote.
struct Shell
{
    std::string_view special;
    std::string_view specialFirst;
    std::string_view specialAlone;
    char quote;
};
extern const Shell kShell;

// ---- Files ----

using File = int; // a descriptor
constexpr File kStandardInput = 0;
constexpr File kStandardOutput = 1;
constexpr File kStandardError = 2;

// The separators of folders in a path.
extern const char *const kPathSeparators;

// Which file an open file is, whatever its name: one identifier on one volume.
struct FileId
{
    bool known = false;
    std::uint64_t volume = 0;
    std::array<unsigned char, 16> id{};

    bool operator==(const FileId &other) const
    {
        return known && other.known && volume == other.volume && id == other.id;
    }
};

Error openForReading(const std::string &path, File &file);
void close(File file);
// Reads up to `size` bytes into `got` (0 at the end); an interrupted read is read again. A
// Windows console is read as text, handed on in UTF-8 whatever its code page, and ends at a
// Ctrl+Z.
Error read(File file, char *buffer, std::size_t size, std::size_t &got);
// Writes all of `bytes`, whatever the pieces the system takes and however often it is
// interrupted. On Windows a closed pipe on standard output ends the program quietly with
// status 1, as SIGPIPE at its default does on Unix; a console is written as text, whatever
// its code page.
Error writeAll(File file, std::string_view bytes);
// Whether the descriptor is open at all (standard output may have been closed).
bool isOpen(File file);
FileId identify(File file);
// Whether reading `input` could read back what is written to `output`: a regular file that
// both are, or on Windows also a disk file that cannot be told apart.
bool mayReadBack(File input, File output);

// ---- In-place editing ----

// `path` with its symbolic links followed link by link (a relative link read from its own
// folder); on Windows `path` itself.
Error followLinks(const std::string &path, std::string &target);
// Opens `path` for reading, without blocking on a FIFO; `regular` is false (and nothing is
// opened, or the file is then closed by the caller) for what is not a regular file.
Error openOriginal(const std::string &path, File &file, bool &regular);
// Creates `path`, which must not exist yet (EEXIST), for writing, readable by its owner only.
Error createNew(const std::string &path, File &file);
// Gives `to` the access rules of `from`: owner and group where allowed, extended attributes
// and the access ACL, and a mode never wider than `from`'s.
Error copyAccess(File from, File to);
// Puts the data on disk, and what is needed to read it back, then closes the file.
Error syncAndClose(File file);
// Keeps `original` also as `backup`, replacing what is there at once: a hard link under the
// unused name `scratch`, renamed over `backup` (on Windows a copy).
Error keepAs(const std::string &original, const std::string &scratch,
             const std::string &backup);
// Renames `from` over `to`, at once.
Error replace(const std::string &from, const std::string &to);
void remove(const std::string &path);

} // namespace cistic::cli::os
