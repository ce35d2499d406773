// SPDX-License-Identifier: MIT
// The operations checked without Qt, so that the test builds with a cross compiler and runs
// on machines Qt's test library is not built for: above all a big-endian one, under qemu-user.
// A plain main(): prints each failure and exits with 1.

#include "reference.h"
#include "text_operations.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

int failures = 0;

void expect(bool ok, const char *what, const std::string &input)
{
    if (ok)
        return;
    if (++failures > 10)
        return;
    std::printf("FAIL: %s, input:", what);
    for (const unsigned char byte : input)
        std::printf(" %02X", byte);
    std::printf("\n");
}

std::string randomText(std::mt19937 &rng, std::size_t maxLength)
{
    // Bytes that matter to the operations, and some that do not.
    static const unsigned char interesting[] = {'a', 'Z', ' ', '\n', '\r', 0, 0xC3, 0xC4, 0xC5,
                                                0x80, 0x8D, 0x9B, 0xA1, 0xA8, 0xA9, 0xBF, 0xE2,
                                                0xFF};
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof interesting - 1);
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n)
        text += static_cast<char>(interesting[pick(rng)]);
    return text;
}

} // namespace

int main()
{
    // Read as a little-endian pair table on a big-endian machine, this gave "elloo".
    expect(cistic::RemoveCzechCharacters("Hello") == "Hello", "ASCII unchanged", "Hello");
    expect(cistic::RemoveCzechCharacters("Příliš žluťoučký kůň úpěl ďábelské ódy")
               == "Prilis zlutoucky kun upel dabelske ódy",
           "pangram", "pangram");

    std::mt19937 rng(2026);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(rng, round % 10 == 0 ? 300 : 20);
        expect(cistic::RemoveCzechCharacters(text) == reference::removeCzechCharacters(text),
               "RemoveCzechCharacters", text);
        const std::size_t cut = text.empty() ? 0 : rng() % (text.size() + 1);
        if (const auto mismatch = reference::checkFilter(text, {cut}))
            expect(false, ("TextFilter, " + mismatch->mode).c_str(), text);
    }
    std::printf("%s: %d failures\n", failures == 0 ? "PASS" : "FAIL", failures);
    return failures == 0 ? 0 : 1;
}
