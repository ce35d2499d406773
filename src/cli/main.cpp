// SPDX-License-Identifier: MIT
// cistic-cli: the window's two jobs as a filter, for files and scripts.

#include "command_line.h"
#include "in_place.h"
#include "stream.h"
#include "system.h"

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char *argv[])
{
    using namespace cistic::cli;
    os::setUpLanguage(); // first: the locale and the language of every text
    os::prepareStandardStreams();
    const std::vector<std::string> arguments = os::arguments(argc, argv);
    const CommandLine commandLine =
        parseCommandLine(std::vector<std::string_view>(arguments.begin(), arguments.end()));
    if (!commandLine.run)
        return commandLine.status;
    return commandLine.options.inPlace ? editInPlace(commandLine.options, commandLine.files)
                                       : filterToStandardOutput(commandLine.options,
                                                                commandLine.files);
}
