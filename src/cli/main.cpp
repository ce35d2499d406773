// SPDX-License-Identifier: MIT
// cistic-cli: the window's two jobs as a filter, for files and scripts.

#include "command_line.h"
#include "in_place.h"
#include "messages.h"
#include "stream.h"
#include "system.h"

#include <string_view>
#include <vector>

int main(int argc, char *argv[])
{
    using namespace cistic::cli;
    setUpLanguage();
    os::prepareStandardStreams();
    const CommandLine commandLine =
        parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    if (!commandLine.run)
        return commandLine.status;
    return commandLine.options.inPlace ? editInPlace(commandLine.options, commandLine.files)
                                       : filterToStandardOutput(commandLine.options,
                                                                commandLine.files);
}
