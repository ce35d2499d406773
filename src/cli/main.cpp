// SPDX-License-Identifier: MIT
// cistic-cli: the window's two jobs as a filter, for files and scripts.

#include "io.h"
#include "messages.h"
#include "option_filters.h"
#include "quote.h"
#include "text_filter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using cistic::cli::tr;

constexpr std::size_t kChunkSize = 256 * 1024;

// Each text is one message to translate, whole, so that a translator sees it in context; a new
// option is one more line under "Options:" in the help and in po/cs.po.
const char *usage()
{
    return tr("Usage: cistic-cli join [--space] [--paragraphs] [--dehyphenate] [-i[SUFFIX]]\n"
              "                       [FILE]...\n"
              "       cistic-cli strip [--decomposed] [-i[SUFFIX]] [FILE]...\n"
              "Try 'cistic-cli --help' for more information.\n");
}

const char *help()
{
    return tr("Usage: cistic-cli COMMAND [OPTION]... [FILE]...\n"
              "Join lines, or remove Czech diacritics, as the window program cistic does:\n"
              "read the FILEs in order (standard input when there is none, and for \"-\") and\n"
              "write the result to standard output, byte for byte what the window gives\n"
              "unless an option below asks for more.\n"
              "\n"
              "Commands:\n"
              "  join           join all lines into one, deleting the line breaks\n"
              "  strip          replace the 28 Czech letters with a diacritic by the plain\n"
              "                 letters; o with acute and everything else stay as they are\n"
              "\n"
              "Options:\n"
              "      --space          join: put a space after every line, the last one too\n"
              "      --paragraphs     join: keep paragraphs: join the lines between blank\n"
              "                         lines (only spaces, tabs, form feeds), with one\n"
              "                         empty line between paragraphs\n"
              "      --dehyphenate    join: rejoin words divided at a line end: \"slo-\" and\n"
              "                         \"vo\" give \"slovo\", \"Praha-\" and \"-Zbraslav\" give\n"
              "                         \"Praha-Zbraslav\", \"Ankh-\" and \"Morporku\" give\n"
              "                         \"Ankh-Morporku\", \"1987-\" and \"1990\" give\n"
              "                         \"1987-1990\"; a soft hyphen there goes\n"
              "      --decomposed     strip: also a base letter and a combining caron, acute\n"
              "                         or ring that together are one of the 28 letters\n"
              "  -i, --in-place[=SUFFIX]\n"
              "                       write each FILE's own result into the FILE itself;\n"
              "                         with SUFFIX, keep the original as FILE+SUFFIX\n"
              "      --help           display this help and exit\n"
              "      --version        output version information and exit\n"
              "      --               what follows are file names\n"
              "\n"
              "A line ends at LF, CR LF, CR, U+2028 or U+2029; an empty last line does not\n"
              "count. Every line written ends with LF; join writes one line, unless no input\n"
              "could be read.\n"
              "\n"
              "A file that cannot be read, or that is the file the output goes to, is\n"
              "reported and skipped; the others are processed. With -i, a file that cannot\n"
              "be edited is reported and left as it was.\n"
              "Exit status: 0 success, 1 a read or write error, 2 wrong usage.\n"
              "Full documentation: man cistic-cli\n");
}

// The package's name is a name: the same in every language.
std::string version()
{
    return cistic::cli::inLocaleCharset("cistic-cli (Čistič textu) " CISTIC_VERSION "\n"
                                        "Copyright (C) 2026 Čistič textu contributors\n")
        + tr("License MIT: <https://opensource.org/licenses/MIT>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n");
}

// `pattern` (translated) with its %s replaced by the arguments, in order.
std::string withArguments(std::string_view pattern,
                          std::initializer_list<std::string_view> arguments)
{
    std::string text;
    auto argument = arguments.begin();
    for (std::size_t at; argument != arguments.end()
         && (at = pattern.find("%s")) != std::string_view::npos;
         ++argument) {
        text.append(pattern.substr(0, at)).append(*argument);
        pattern.remove_prefix(at + 2);
    }
    return text.append(pattern);
}

std::string withArgument(std::string_view pattern, std::string_view argument)
{
    return withArguments(pattern, {argument});
}

void printError(std::string_view message)
{
    std::fprintf(stderr, "cistic-cli: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

int usageError(std::string_view message)
{
    printError(message);
    std::fputs(usage(), stderr);
    return 2;
}

std::string displayName(const std::string &file)
{
    return file == "-" ? std::string(tr("standard input")) : cistic::cli::shellQuoted(file);
}

// Returns 0, or the status to end with. A reader that has gone away (head, say) ends the tool
// by SIGPIPE; if that signal is blocked, it ends here as quietly, with status 1.
int printText(std::string_view text)
{
    const int error = cistic::cli::writeToStandardOutput(text);
    if (error == 0)
        return 0;
    if (error != EPIPE)
        printError(withArgument(tr("write error: %s"), cistic::cli::systemErrorText(error)));
    return 1;
}

struct Options
{
    bool join = false;
    bool space = false;
    bool paragraphs = false;
    bool dehyphenate = false;
    bool decomposed = false;
    bool inPlace = false;
    std::string backupSuffix; // with inPlace; empty: no backup
};

// The command's filter, in storage of its own. Without options it is TextFilter, as fast as
// the tool has always been.
class Filter
{
public:
    explicit Filter(const Options &options)
        : m_filter(makeFilter(options)),
          m_finalLineFeed(options.join && std::holds_alternative<cistic::TextFilter>(m_filter))
    {
    }

    std::string_view feed(std::string_view chunk)
    {
        return std::visit(
            [&](auto &filter) {
                // JoinFilter needs more room while it holds a line's leading blanks.
                m_out.resize(std::max(m_out.size(), filter.maxOutput(chunk.size())));
                return std::string_view(m_out.data(), filter.feed(chunk, m_out.data()));
            },
            m_filter);
    }

    // What was held back and the end of the last line; the filter can then take a new stream.
    std::string_view finish()
    {
        return std::visit(
            [&](auto &filter) {
                m_out.resize(std::max(m_out.size(), filter.maxOutput(0) + 1));
                std::size_t written = filter.finish(m_out.data());
                if (m_finalLineFeed)
                    m_out[written++] = '\n';
                return std::string_view(m_out.data(), written);
            },
            m_filter);
    }

private:
    using Any =
        std::variant<cistic::TextFilter, cistic::JoinFilter, cistic::DecomposedStripFilter>;

    static Any makeFilter(const Options &options)
    {
        if (options.join && (options.paragraphs || options.dehyphenate))
            return Any(std::in_place_type<cistic::JoinFilter>,
                       cistic::JoinOptions{.space = options.space,
                                           .paragraphs = options.paragraphs,
                                           .dehyphenate = options.dehyphenate});
        if (options.decomposed)
            return Any(std::in_place_type<cistic::DecomposedStripFilter>);
        return Any(std::in_place_type<cistic::TextFilter>,
                   options.join ? (options.space ? cistic::LineBreaks::ToSpace
                                                 : cistic::LineBreaks::Remove)
                                : cistic::LineBreaks::ToLineFeed,
                   !options.join);
    }

    Any m_filter;
    bool m_finalLineFeed; // TextFilter's join leaves the LF after its one line to us
    std::vector<char> m_out;
};

// Whether `arg` is an option of the command in `options`, which it then sets. As with sed, a
// backup suffix is joined to its option: -i.bak, --in-place=.bak.
bool parseOption(std::string_view arg, Options &options)
{
    if (arg == "--in-place" || arg == "-i") {
        options.inPlace = true;
    } else if (arg.starts_with("--in-place=")) {
        options.inPlace = true;
        options.backupSuffix = arg.substr(std::strlen("--in-place="));
    } else if (arg.starts_with("-i")) {
        options.inPlace = true;
        options.backupSuffix = arg.substr(2);
    } else if (options.join && arg == "--space") {
        options.space = true;
    } else if (options.join && arg == "--paragraphs") {
        options.paragraphs = true;
    } else if (options.join && arg == "--dehyphenate") {
        options.dehyphenate = true;
    } else if (!options.join && arg == "--decomposed") {
        options.decomposed = true;
    } else {
        return false;
    }
    return true;
}

void reportInPlaceFailure(const std::string &file, const cistic::cli::InPlaceEdit &edit)
{
    using Step = cistic::cli::InPlaceEdit::Step;
    const std::string name = cistic::cli::shellQuoted(file);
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
    case Step::Write:
        return printError(withArguments(tr("%s: write error, not edited: %s"), {name, error}));
    case Step::Backup:
        return printError(
            withArguments(tr("%s: cannot keep the original as %s, not edited: %s"),
                          {name, cistic::cli::shellQuoted(edit.backupName()), error}));
    case Step::Replace:
        return printError(
            withArguments(tr("%s: cannot replace it, not edited: %s"), {name, error}));
    }
}

// Each file on its own, its result in its own place; a failure leaves that file as it was.
int editInPlace(const Options &options, const std::vector<std::string> &files)
{
    cistic::cli::reportFileSizeLimitAsError();
    Filter filter(options);
    std::vector<char> buffer(kChunkSize);
    int status = 0;
    for (const std::string &file : files) {
        cistic::cli::InPlaceEdit edit(file);
        while (const std::size_t got = edit.read(buffer.data(), buffer.size())) {
            if (!edit.write(filter.feed({buffer.data(), got})))
                break;
        }
        // finish() also readies the filter for the next file, whatever became of this one.
        const std::string_view end = filter.finish();
        if (edit.failedStep() != cistic::cli::InPlaceEdit::Step::None || !edit.write(end)
            || !edit.commit(options.backupSuffix)) {
            reportInPlaceFailure(file, edit);
            status = 1;
        }
    }
    return status;
}

// All the files as one stream to standard output.
int filterToStandardOutput(const Options &options, const std::vector<std::string> &files)
{
    if (!cistic::cli::standardOutputIsOpen()) {
        printError(std::string(tr("standard output")) + ": "
                   + cistic::cli::systemErrorText(EBADF));
        return 1;
    }
    Filter filter(options);
    std::vector<char> buffer(kChunkSize);
    int status = 0;
    bool anyInputRead = false; // join's closing LF belongs to a line that was read
    for (const std::string &file : files) {
        cistic::cli::InputFile input(file);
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
        if (input.error().empty()) {
            anyInputRead = true; // an empty file too
        } else {
            printError(displayName(file) + ": " + input.error());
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

} // namespace

int main(int argc, char *argv[])
{
    cistic::cli::setUpLanguage();
    cistic::cli::prepareStandardStreams();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError(tr("missing command"));

    // --help and --version win wherever they stand before "--".
    for (const std::string_view arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help")
            return printText(help());
        if (arg == "--version")
            return printText(version());
    }

    const std::string_view command = args.front();
    if (command != "join" && command != "strip")
        return usageError(
            withArgument(tr("unknown command: %s"), cistic::cli::shellQuoted(command)));

    Options options;
    options.join = command == "join";
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (!parseOption(arg, options))
                return usageError(
                    withArgument(tr("unknown option: %s"), cistic::cli::shellQuoted(arg)));
        } else
            files.emplace_back(arg);
    }

    if (!options.inPlace) {
        if (files.empty())
            files.emplace_back("-");
        return filterToStandardOutput(options, files);
    }
    if (files.empty())
        return usageError(tr("no file to edit in place"));
    if (std::find(files.begin(), files.end(), "-") != files.end())
        return usageError(tr("standard input cannot be edited in place"));
    return editInPlace(options, files);
}
