// SPDX-License-Identifier: MIT

#include "in_place.h"

#include "filter.h"
#include "messages.h"
#include "quote.h"
#include "report.h"
#include "system.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>

namespace cistic::cli {
namespace {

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
    // extended attributes where allowed), in the original's place; the original is kept as
    // its name + `backupSuffix` unless that is empty. When nothing changed, the original
    // stays, and the backup is a copy of it.
    bool commit(const std::string &backupSuffix);

    Step failedStep() const { return m_step; }
    // The system's reason for the failure.
    std::string error() const { return m_error ? os::errorText(m_error) : std::string(); }
    // The name of the backup, for a message about it.
    const std::string &backupName() const { return m_backup; }
    // The file as opened, and the new file, which after commit() is the file or its backup.
    const os::FileId &original() const { return m_originalId; }
    const os::FileId &result() const { return m_resultId; }

private:
    bool fail(Step step, os::Error error);

    std::string m_target;    // the file itself, links followed
    std::string m_temporary; // the new file, while it is ours to remove
    std::string m_backup;
    os::File m_input = -1;
    os::File m_output = -1;
    StreamComparison m_unchanged; // the original against the new text
    os::FileId m_originalId;
    os::FileId m_resultId;
    Step m_step = Step::None;
    os::Error m_error;
};

// A name in the folder of `beside` that no file has yet, hidden as editors hide theirs.
std::string unusedName(const std::string &beside)
{
    static std::mt19937_64 random(
        std::random_device{}()
        ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t separator = beside.find_last_of(os::kPathSeparators);
    std::string name = beside.substr(0, separator == std::string::npos ? 0 : separator + 1);
    name += ".cistic-cli.";
    for (int i = 0; i < 8; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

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
    if (const os::Error error = os::followLinks(path, m_target)) {
        fail(Step::Open, error);
        return;
    }
    bool regular = false;
    if (const os::Error error = os::openOriginal(m_target, m_input, regular)) {
        fail(Step::Open, error);
        return;
    }
    if (!regular) {
        fail(Step::NotRegular, {});
        return;
    }
    m_originalId = os::identify(m_input);
    os::Error error;
    for (int attempt = 0; attempt < 100 && m_output < 0; ++attempt) {
        m_temporary = unusedName(m_target);
        error = os::createNew(m_temporary, m_output);
        if (error && error.code != EEXIST)
            break;
    }
    if (m_output < 0) {
        m_temporary.clear();
        fail(Step::CreateTemporary, error);
        return;
    }
    m_resultId = os::identify(m_output);
    if (const os::Error access = os::copyAccess(m_input, m_output))
        fail(Step::Access, access);
}

InPlaceEdit::~InPlaceEdit()
{
    if (m_input >= 0)
        os::close(m_input);
    if (m_output >= 0)
        os::close(m_output);
    if (!m_temporary.empty())
        os::remove(m_temporary);
}

bool InPlaceEdit::fail(Step step, os::Error error)
{
    if (m_step == Step::None) {
        m_step = step;
        m_error = error;
    }
    return false;
}

std::size_t InPlaceEdit::read(char *buffer, std::size_t size)
{
    if (m_step != Step::None)
        return 0;
    std::size_t got = 0;
    if (const os::Error error = os::read(m_input, buffer, size, got))
        return fail(Step::Read, error), 0;
    m_unchanged.first({buffer, got});
    return got;
}

bool InPlaceEdit::write(std::string_view bytes)
{
    if (m_step != Step::None)
        return false;
    m_unchanged.second(bytes);
    if (const os::Error error = os::writeAll(m_output, bytes))
        return fail(Step::Write, error);
    return true;
}

bool InPlaceEdit::commit(const std::string &backupSuffix)
{
    if (m_step != Step::None)
        return false;
    const os::File output = std::exchange(m_output, -1);
    if (m_unchanged.equal()) {
        // The new file is the original's copy: as the backup, or for nothing.
        if (backupSuffix.empty()) {
            os::close(output);
            m_resultId = {}; // no file is left to be named again
            return true; // the destructor removes it
        }
        if (const os::Error error = os::syncAndClose(output))
            return fail(Step::Write, error);
        m_backup = m_target + backupSuffix;
        if (const os::Error error = os::replace(m_temporary, m_backup))
            return fail(Step::Backup, error);
        m_temporary.clear();
        return true;
    }
    if (const os::Error error = os::syncAndClose(output))
        return fail(Step::Write, error);
    os::close(std::exchange(m_input, -1)); // Windows replaces no file that is open
    if (!backupSuffix.empty()) {
        m_backup = m_target + backupSuffix;
        if (const os::Error error = os::keepAs(m_target, unusedName(m_target), m_backup))
            return fail(Step::Backup, error);
    }
    if (const os::Error error = os::replace(m_temporary, m_target))
        return fail(Step::Replace, error);
    m_temporary.clear();
    return true;
}

void reportInPlaceFailure(const std::string &file, const InPlaceEdit &edit)
{
    using Step = InPlaceEdit::Step;
    const std::string name = shellQuoted(file);
    const std::string error = edit.error();
    switch (edit.failedStep()) {
    case Step::None:
        return;
    case Step::Open:
    case Step::Read:
        return printError(name + ": " + error);
    case Step::NotRegular:
        return printError(withArgument(tr("%s: not a regular file, not edited"), name));
    case Step::CreateTemporary:
        return printError(
            withArguments(tr("%s: cannot create a new file in its folder: %s"), {name, error}));
    case Step::Access:
        return printError(withArguments(
            tr("%s: cannot give the new file the original's access rules, not edited: %s"),
            {name, error}));
    case Step::Write:
        return printError(withArguments(tr("%s: write error, not edited: %s"), {name, error}));
    case Step::Backup:
        return printError(
            withArguments(tr("%s: cannot keep the original as %s, not edited: %s"),
                          {name, shellQuoted(edit.backupName()), error}));
    case Step::Replace:
        return printError(
            withArguments(tr("%s: cannot replace it, not edited: %s"), {name, error}));
    }
}

} // namespace

// Each file on its own, its result in its own place; a failure leaves that file as it was.
int editInPlace(const Options &options, const std::vector<std::string> &files)
{
    os::reportFileSizeLimitAsError();
    Filter filter(options);
    std::vector<char> buffer(kChunkSize);
    int status = 0;
    // A file named twice (the same name, a link, a second hard link, or the backup just made)
    // is edited once: a second run over it would edit the result, and its backup would hold
    // that instead of the original.
    std::vector<std::pair<os::FileId, std::string>> edited;
    for (const std::string &file : files) {
        InPlaceEdit edit(file);
        const auto before = std::find_if(edited.begin(), edited.end(), [&](const auto &seen) {
            return seen.first == edit.original();
        });
        if (before != edited.end()) {
            printError(withArguments(tr("%s: the same file as %s, not edited again"),
                                     {shellQuoted(file),
                                      shellQuoted(before->second)}));
            status = 1;
            continue;
        }
        edited.emplace_back(edit.original(), file);
        while (const std::size_t got = edit.read(buffer.data(), buffer.size())) {
            if (!edit.write(filter.feed({buffer.data(), got})))
                break;
        }
        // finish() also readies the filter for the next file, whatever became of this one.
        const std::string_view end = filter.finish();
        if (edit.failedStep() != InPlaceEdit::Step::None || !edit.write(end)
            || !edit.commit(options.backupSuffix)) {
            reportInPlaceFailure(file, edit);
            status = 1;
        } else if (edit.result().known) {
            edited.emplace_back(edit.result(), file);
        }
    }
    return status;
}


} // namespace cistic::cli
