// SPDX-License-Identifier: MIT
// Realistic text for the benchmarks, built in memory, and what they share besides.

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace bench {

// Czech prose from Debian's fortunes-cs, repeated up to `size` bytes (cut at a line break), or
// an empty string when the package is not installed.
std::string czechProse(std::size_t size);

// A message for benchmarks that are skipped because czechProse() is empty.
inline constexpr const char *kNoProse =
    "Czech prose not found: install Debian's fortunes-cs (./dev.sh deps)";

// Peak resident memory of this process since it started or since resetPeakMemory(), in bytes.
double peakMemoryBytes();

// Starts the peak of peakMemoryBytes() again from the memory in use now (Linux only).
void resetPeakMemory();

// How long `step` takes, in seconds.
inline double seconds(const std::function<void()> &step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench
