#include "czech_letters.h"
#include "text_operations.h"

#include <cstdint>
#include <cstring>

namespace cistic {
namespace {

// kReplacement[lead - kFirstLead][second byte] is the ASCII replacement of that two-byte
// letter, or 0 where the pair is not in the table. Derived from the table so it cannot drift.
using ReplacementTable = std::array<std::array<char, 256>, kLastLead - kFirstLead + 1>;

constexpr ReplacementTable makeReplacementTable()
{
    ReplacementTable table{};
    for (const CzechLetter &letter : kCzechLetters) {
        const auto lead = static_cast<unsigned char>(letter.pattern[0]);
        const auto second = static_cast<unsigned char>(letter.pattern[1]);
        table[lead - kFirstLead][second] = letter.replacement;
    }
    return table;
}

constexpr ReplacementTable kReplacement = makeReplacementTable();

static_assert([] {
    for (const CzechLetter &letter : kCzechLetters) {
        const auto lead = static_cast<unsigned char>(letter.pattern[0]);
        const auto second = static_cast<unsigned char>(letter.pattern[1]);
        if (letter.pattern.size() != 2 || lead < kFirstLead || lead > kLastLead
            || second < 0x80 || second > 0xBF)
            return false;
    }
    return true;
}(), "every pattern is a lead byte C3..C5 followed by one continuation byte");

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t load64(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

// One left-to-right pass gives the same result as replacing the letters one table row after
// another: a pattern's second byte is never a lead byte, so two matches cannot overlap, and
// the ASCII replacements can never form a new match.
void RemoveCzechCharactersInto(std::string_view line, std::string &out)
{
    const std::size_t start = out.size();
    out.resize(start + line.size()); // the result is never longer than the line
    char *dst = out.data() + start;
    const char *src = line.data();
    const char *const end = src + line.size();

    while (src != end) {
        // Plain ASCII has no table letter: copy it a block at a time.
        while (end - src >= 32) {
            const std::uint64_t highBits = (load64(src) | load64(src + 8) | load64(src + 16)
                                            | load64(src + 24)) & kHighBits;
            if (highBits != 0)
                break;
            std::memcpy(dst, src, 32);
            src += 32;
            dst += 32;
        }
        // Then byte by byte up to the end of the next ASCII-only block. Written without a
        // data-dependent branch: in Czech prose every tenth byte or so starts a letter.
        const char *const stop = end - src > 32 ? src + 32 : end - 1;
        while (src < stop) {
            const auto lead = static_cast<unsigned char>(src[0]);
            const auto second = static_cast<unsigned char>(src[1]);
            const unsigned row = lead - kFirstLead;
            const char replacement = row < kReplacement.size() ? kReplacement[row][second] : 0;
            *dst++ = replacement != 0 ? replacement : src[0];
            src += replacement != 0 ? 2 : 1;
        }
        // The last byte has no successor, so it cannot start a letter.
        if (src == end - 1)
            *dst++ = *src++;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
