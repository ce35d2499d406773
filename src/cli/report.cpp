// SPDX-License-Identifier: MIT

#include "report.h"

#include "messages.h"
#include "quote.h"
#include "system.h"

namespace cistic::cli {

// Fills the %s marks from left to right and never searches inserted text, so a %s within a file
// name stays literal: "%s: %s" with "a%s" and "b" gives "a%s: b". Surplus arguments are dropped;
// surplus marks stay as they are.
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
    // What is left of the pattern follows the last filled mark, or is the whole pattern if it had
    // none.
    return text.append(pattern);
}

std::string withArgument(std::string_view pattern, std::string_view argument)
{
    return withArguments(pattern, {argument});
}

// In one write: a console shows a letter split over two writes as two wrong ones.
void printToStandardError(std::string_view text)
{
    os::writeAll(os::kStandardError, text); // nowhere left to report a failure
}

void printError(std::string_view message)
{
    printToStandardError(std::string("cistic-cli: ").append(message) + '\n');
}

std::string displayName(const std::string &file)
{
    // Only an exact "-" means standard input; "./-" is shown as a file name.
    return file == "-" ? std::string(tr("standard input")) : shellQuoted(file);
}

// Returns 0 on success, or 1 once the failure has been reported on standard error.
int printText(std::string_view text)
{
    const os::Error error = os::writeAll(os::kStandardOutput, text);
    if (!error)
        return 0;
    printError(withArgument(tr("write error: %s"), os::errorText(error)));
    return 1;
}

} // namespace cistic::cli
