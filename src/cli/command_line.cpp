// SPDX-License-Identifier: MIT

#include "command_line.h"

#include "messages.h"
#include "quote.h"
#include "report.h"

#include <algorithm>
#include <cstring>

namespace cistic::cli {
namespace {

// Each text is one message to translate, whole, so that a translator sees it in context; a new
// option is one more line under "Options:" in the help and in po/cs.po.
const char *usage()
{
    return tr("Usage: cistic-cli join [--space] [--paragraphs] [--dehyphenate] [-i[SUFFIX]]\n"
              "                       [FILE]...\n"
              "       cistic-cli strip [--decomposed] [--keep-line-ends] [-i[SUFFIX]] [FILE]...\n"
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
              "      --keep-line-ends strip: leave every line end as it is, and a last line\n"
              "                         without one so; only the letters change\n"
              "  -i, --in-place[=SUFFIX]\n"
              "                       write each FILE's own result into the FILE itself;\n"
              "                         with SUFFIX, keep the original as FILE+SUFFIX;\n"
              "                         strip keeps the line ends there, and a FILE that\n"
              "                         would not change is left as it is\n"
              "      --help           display this help and exit\n"
              "      --version        output version information and exit\n"
              "      --               what follows are file names\n"
              "\n"
              "A line ends at LF, CR LF, CR, U+2028 or U+2029; an empty last line does not\n"
              "count. Every line written ends with LF (except with --keep-line-ends); join\n"
              "writes one line, unless no input could be read.\n"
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
    return inLocaleCharset("cistic-cli (Čistič textu) " CISTIC_VERSION "\n"
                                        "Copyright (C) 2026 Čistič textu contributors\n")
        + tr("License MIT: <https://opensource.org/licenses/MIT>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n");
}

int usageError(std::string_view message)
{
    printError(message);
    printToStandardError(usage());
    return 2;
}

CommandLine done(int status)
{
    CommandLine commandLine;
    commandLine.status = status;
    return commandLine;
}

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
    } else if (!options.join && arg == "--keep-line-ends") {
        options.keepLineEnds = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string_view> &args)
{
    if (args.empty())
        return done(usageError(tr("missing command")));

    // --help and --version win wherever they stand before "--".
    for (const std::string_view arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help")
            return done(printText(help()));
        if (arg == "--version")
            return done(printText(version()));
    }

    // As getopt has it, "--" may stand before the command too.
    const std::size_t commandAt = args.front() == "--" ? 1 : 0;
    if (commandAt == args.size())
        return done(usageError(tr("missing command")));
    const std::string_view command = args[commandAt];
    if (commandAt == 0 && command.size() > 1 && command.front() == '-')
        return done(usageError(withArgument(tr("unknown option: %s"), shellQuoted(command))));
    if (command != "join" && command != "strip")
        return done(usageError(withArgument(tr("unknown command: %s"), shellQuoted(command))));

    CommandLine commandLine;
    Options &options = commandLine.options;
    options.join = command == "join";
    bool optionsEnded = false;
    std::vector<std::string> &files = commandLine.files;
    for (std::size_t i = commandAt + 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (!parseOption(arg, options))
                return done(
                    usageError(withArgument(tr("unknown option: %s"), shellQuoted(arg))));
        } else
            files.emplace_back(arg);
    }

    if (!options.inPlace) {
        if (files.empty())
            files.emplace_back("-");
    } else if (files.empty()) {
        return done(usageError(tr("no file to edit in place")));
    } else if (std::find(files.begin(), files.end(), "-") != files.end()) {
        return done(usageError(tr("standard input cannot be edited in place")));
    } else {
        // In a file the line ends are the user's data; a stream's reader has asked for lines.
        options.keepLineEnds = !options.join;
    }
    commandLine.run = true;
    return commandLine;
}

} // namespace cistic::cli
