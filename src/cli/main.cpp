// SPDX-License-Identifier: MIT
// cistic-cli: the window's two jobs as a filter, for files and scripts.

#include "io.h"
#include "text_filter.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "Použití: cistic-cli join [--space] [SOUBOR...]\n"
    "         cistic-cli strip [SOUBOR...]\n"
    "Podrobnosti: cistic-cli --help\n";

constexpr std::string_view kHelp =
    "Použití: cistic-cli PŘÍKAZ [VOLBY] [SOUBOR...]\n"
    "\n"
    "Čistič textu jako filtr: čte soubory v daném pořadí (nebo standardní vstup, když není\n"
    "uveden žádný nebo je uveden „-“) a výsledek píše na standardní výstup. Dává přesně\n"
    "tentýž výsledek jako okno programu cistic.\n"
    "\n"
    "Příkazy:\n"
    "  join           spojí všechny řádky do jednoho; znaky odřádkování smaže\n"
    "  join --space   spojí všechny řádky do jednoho; za každý řádek dá mezeru\n"
    "  strip          nahradí 28 českých písmen s diakritikou písmeny bez ní\n"
    "                 (ě→e, Ř→R, ů→u, …); ó, Ó a vše ostatní nechá, jak je\n"
    "\n"
    "Volby:\n"
    "  --help         vypíše tuto nápovědu\n"
    "  --version      vypíše verzi\n"
    "  --             co následuje, jsou jména souborů\n"
    "\n"
    "Řádek končí znakem LF, dvojicí CR LF, znakem CR, U+2028 nebo U+2029; prázdný poslední\n"
    "řádek se nepočítá. Každý vypsaný řádek končí znakem LF; join vypíše vždy jeden řádek.\n"
    "\n"
    "Soubor, který nelze číst, a soubor, do něhož jde i výstup, se ohlásí a přeskočí,\n"
    "ostatní se zpracují.\n"
    "Návratový kód: 0 úspěch, 1 chyba čtení nebo zápisu, 2 chybné použití.\n";

constexpr std::size_t kChunkSize = 256 * 1024;

void printError(std::string_view message)
{
    std::fprintf(stderr, "cistic-cli: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

int usageError(std::string_view message)
{
    printError(message);
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
}

// A name or argument as messages show it: in $'...' with escapes when it holds control
// characters, so that a newline or an escape sequence in it cannot fake a line or drive the
// terminal.
std::string quoted(std::string_view text)
{
    const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), isControl))
        return std::string(text);
    std::string result = "$'";
    for (const unsigned char c : text) {
        char escaped[8];
        if (c == '\\' || c == '\'')
            std::snprintf(escaped, sizeof escaped, "\\%c", c);
        else if (c == '\n')
            std::snprintf(escaped, sizeof escaped, "\\n");
        else if (c == '\t')
            std::snprintf(escaped, sizeof escaped, "\\t");
        else if (isControl(c))
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        else
            std::snprintf(escaped, sizeof escaped, "%c", c);
        result += escaped;
    }
    return result + "'";
}

std::string displayName(const std::string &file)
{
    return file == "-" ? std::string("standardní vstup") : quoted(file);
}

// Returns 0, or the status to end with. A reader that has gone away (head, say) ends the tool
// by SIGPIPE; if that signal is blocked, it ends here as quietly, with status 1.
int printText(std::string_view text)
{
    const int error = cistic::cli::writeToStandardOutput(text);
    if (error == 0)
        return 0;
    if (error != EPIPE)
        printError("zápis selhal: " + cistic::cli::systemErrorText(error));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, ""); // system error texts in the user's language
    cistic::cli::prepareStandardStreams();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError("chybí příkaz");

    // --help and --version win wherever they stand before "--".
    for (const std::string_view arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help")
            return printText(kHelp);
        if (arg == "--version")
            return printText("cistic-cli " CISTIC_VERSION "\n");
    }

    const std::string_view command = args.front();
    if (command != "join" && command != "strip")
        return usageError("neznámý příkaz: " + quoted(command));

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
            return usageError("neznámá volba: " + quoted(arg));
        else
            files.emplace_back(arg);
    }
    if (files.empty())
        files.emplace_back("-");

    const bool join = command == "join";
    cistic::TextFilter filter(join ? (space ? cistic::LineBreaks::ToSpace
                                            : cistic::LineBreaks::Remove)
                                   : cistic::LineBreaks::ToLineFeed,
                              !join);
    std::vector<char> buffer(kChunkSize);
    std::vector<char> out(cistic::TextFilter::maxOutput(kChunkSize));
    int status = 0;
    for (const std::string &file : files) {
        cistic::cli::InputFile input(file);
        if (input.isStandardOutput()) {
            printError(displayName(file) + ": vstupní soubor je zároveň výstupní");
            status = 1;
            continue;
        }
        while (const std::size_t got = input.read(buffer.data(), buffer.size())) {
            const std::size_t written = filter.feed({buffer.data(), got}, out.data());
            if (printText({out.data(), written}) != 0)
                return 1;
        }
        if (!input.error().empty()) {
            printError(displayName(file) + ": " + input.error());
            status = 1;
        }
    }
    std::size_t written = filter.finish(out.data());
    if (join)
        out[written++] = '\n';
    if (printText({out.data(), written}) != 0)
        return 1;
    return status;
}
