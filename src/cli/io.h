// SPDX-License-Identifier: MIT
// The command-line tool's platform layer: unbuffered reading and writing of byte streams, with
// errors reported as text instead of lost.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cistic::cli {

// Sets the standard streams up for raw bytes: binary mode on Windows. A Windows console is
// switched to UTF-8 until the program ends.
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

// A file beyond the size limit (ulimit -f) is a write error like a full disk, not a signal
// that ends the tool before it can clean up after itself.
void reportFileSizeLimitAsError();

// Which file an open file is, whatever its name: one file is one identifier on one volume.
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

// Whether two byte streams, each arriving in pieces of its own size and at its own pace, are
// the same bytes: only the stretch that one is ahead of the other is held.
class StreamComparison
{
public:
    void first(std::string_view bytes) { take(bytes, true); }
    void second(std::string_view bytes) { take(bytes, false); }
    // Whether both, as far as they have come, are equal and equally long.
    bool equal() const { return m_equal && m_ahead.empty(); }

private:
    void take(std::string_view bytes, bool fromFirst);

    bool m_equal = true;
    bool m_firstAhead = true; // which stream m_ahead comes from
    std::string m_ahead;      // the bytes the other stream has not reached yet
};

// Replaces one file by a new text written through this, as `sed -i` does: the text goes to a
// new file in the same folder, which takes the file's name only once it is complete and on
// disk. Whenever the tool stops, the name holds the whole original or the whole result. A
// symbolic link is followed and the file it leads to is edited; the link stays. A new text
// that is the original's own bytes leaves the file as it is: its inode, times and links.
class InPlaceEdit
{
public:
    // What failed; the file is then left as it was, and the new file is gone.
    enum class Step {
        None,
        Open,            // the file cannot be opened for reading (or the link leads nowhere)
        NotRegular,      // a folder, FIFO, device...: nothing that could be replaced
        CreateTemporary, // its folder takes no new file
        Access,          // the new file cannot be given the original's ACL
        Read,
        Write,
        Backup,  // the original could not be kept under the backup name
        Replace, // the new file could not take the file's name
    };

    // Opens `path` and creates the new file beside the file it names; check failedStep().
    explicit InPlaceEdit(const std::string &path);
    ~InPlaceEdit(); // removes the new file unless commit() succeeded
    InPlaceEdit(const InPlaceEdit &) = delete;
    InPlaceEdit &operator=(const InPlaceEdit &) = delete;

    // Reads the original; returns 0 at its end and on an error.
    std::size_t read(char *buffer, std::size_t size);
    // Appends to the new file.
    bool write(std::string_view bytes);
    // Puts the new file, on disk with the original's mode and ACL (and owner, group and other
    // extended attributes where allowed), in the original's place; the original is kept as its name + `backupSuffix` unless that
    // is empty. When nothing changed, the original stays, and the backup is a copy of it.
    bool commit(const std::string &backupSuffix);

    Step failedStep() const { return m_step; }
    // The system's reason for the failure.
    std::string error() const;
    // The name of the backup, for a message about it.
    const std::string &backupName() const { return m_backup; }
    // The file as opened, and the new file, which after commit() is the file or its backup.
    const FileId &original() const { return m_originalId; }
    const FileId &result() const { return m_resultId; }

private:
    bool fail(Step step, int error);

    std::string m_target;    // the file itself, links followed
    std::string m_temporary; // the new file, while it is ours to remove
    std::string m_backup;
    int m_input = -1;
    int m_output = -1;
    StreamComparison m_unchanged; // the original against the new text
    FileId m_originalId;
    FileId m_resultId;
    Step m_step = Step::None;
    int m_error = 0;
};

} // namespace cistic::cli
