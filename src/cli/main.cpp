// SPDX-License-Identifier: MIT
// cistic-cli: the window's two jobs as a filter, for files and scripts.

#include "io.h"
#include "messages.h"
#include "quote.h"
#include "text_filter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using cistic::cli::tr;

constexpr std::size_t kChunkSize = 256 * 1024;

// Each text is one message to translate, whole, so that a translator sees it in context; a new
// option is one more line under "Options:" in the help and in po/cs.po.
const char *usage()
{
    return tr("Usage: cistic-cli join [--space] [FILE]...\n"
              "       cistic-cli strip [FILE]...\n"
              "Try 'cistic-cli --help' for more information.\n");
}

const char *help()
{
    return tr("Usage: cistic-cli COMMAND [OPTION]... [FILE]...\n"
              "Join lines, or remove Czech diacritics, as the window program cistic does:\n"
              "read the FILEs in order (standard input when there is none, and for \"-\") and\n"
              "write the result to standard output, byte for byte what the window gives.\n"
              "\n"
              "Commands:\n"
              "  join           join all lines into one, deleting the line breaks\n"
              "  strip          replace the 28 Czech letters with a diacritic by the plain\n"
              "                 letters; o with acute and everything else stay as they are\n"
              "\n"
              "Options:\n"
              "      --space    join: put a space after every line, the last one included\n"
              "      --help     display this help and exit\n"
              "      --version  output version information and exit\n"
              "      --         what follows are file names\n"
              "\n"
              "A line ends at LF, CR LF, CR, U+2028 or U+2029; an empty last line does not\n"
              "count. Every line written ends with LF; join writes one line, unless no input\n"
              "could be read.\n"
              "\n"
              "A file that cannot be read, or that is the file the output goes to, is\n"
              "reported and skipped; the others are processed.\n"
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

// `pattern` (translated) with its %s replaced by `argument`.
std::string withArgument(const char *pattern, std::string_view argument)
{
    std::string text = pattern;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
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

    bool space = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && command == "join" && arg == "--space")
            space = true;
        else if (!optionsEnded && arg.size() > 1 && arg.front() == '-')
            return usageError(
                withArgument(tr("unknown option: %s"), cistic::cli::shellQuoted(arg)));
        else
            files.emplace_back(arg);
    }
    if (files.empty())
        files.emplace_back("-");

    if (!cistic::cli::standardOutputIsOpen()) {
        printError(std::string(tr("standard output")) + ": "
                   + cistic::cli::systemErrorText(EBADF));
        return 1;
    }

    const bool join = command == "join";
    cistic::TextFilter filter(join ? (space ? cistic::LineBreaks::ToSpace
                                            : cistic::LineBreaks::Remove)
                                   : cistic::LineBreaks::ToLineFeed,
                              !join);
    std::vector<char> buffer(kChunkSize);
    std::vector<char> out(cistic::TextFilter::maxOutput(kChunkSize));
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
            const std::size_t written = filter.feed({buffer.data(), got}, out.data());
            if (printText({out.data(), written}) != 0)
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
    std::size_t written = filter.finish(out.data());
    if (join)
        out[written++] = '\n';
    if (printText({out.data(), written}) != 0)
        return 1;
    return status;
}
