// SPDX-License-Identifier: MIT

#include "corpus.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

std::string czechProse(std::size_t size)
{
    namespace fs = std::filesystem;
    const fs::path folder = "/usr/share/games/fortunes/cs";
    std::error_code error;
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
        // Each fortune file also has an index (.dat) and a UTF-8 alias (.u8, a link).
        if (entry.is_regular_file() && !entry.is_symlink() && !entry.path().has_extension())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    std::string once;
    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        once.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (once.empty())
        return {};

    std::string text;
    text.reserve(size + once.size());
    while (text.size() < size)
        text += once;
    text.resize(text.rfind('\n', size) + 1);
    return text;
}

double peakMemoryBytes()
{
    // Linux keeps the peak in VmHWM, which resetPeakMemory() can reset; ru_maxrss cannot be.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
