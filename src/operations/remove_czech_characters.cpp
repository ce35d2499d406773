#include "czech_letters.h"
#include "filter_kernels.h"
#include "text_operations.h"

#include <cstdint>
#include <cstring>

namespace cistic {
namespace {

// kOutput[pair], where pair is two adjacent bytes read as a little-endian 16-bit number (the
// first byte in the low half), is the byte to write for the first of them: the ASCII
// replacement when the pair is a table letter, the first byte itself otherwise. Derived from
// the table so that the two cannot drift apart.
using OutputTable = std::array<unsigned char, 1 << 16>;

constexpr OutputTable makeOutputTable()
{
    OutputTable table{};
    for (unsigned pair = 0; pair < table.size(); ++pair)
        table[pair] = static_cast<unsigned char>(pair & 0xFF);
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned second = 0x80; second < 0xC0; ++second) {
            if (const char replacement = letterReplacement(lead, second))
                table[lead | second << 8] = static_cast<unsigned char>(replacement);
        }
    }
    return table;
}

// Not constinit: 65536 steps is past some compilers' constant-evaluation limits.
const OutputTable kOutput = makeOutputTable();

// Plain ASCII is checked and copied this many bytes at a time.
constexpr std::ptrdiff_t kBlockSize = 32;

bool isAsciiBlock(const char *block)
{
    std::uint64_t highBits = 0;
    for (std::ptrdiff_t offset = 0; offset < kBlockSize; offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, block + offset, sizeof word);
        highBits |= word;
    }
    return (highBits & 0x8080808080808080u) == 0;
}

// One left-to-right pass gives the same result as replacing the letters one table row after
// another: a pattern's second byte is never a lead byte, so two matches cannot overlap, and
// the ASCII replacements can never form a new match.
//
// Each byte's fate depends only on its neighbours, so the byte loop has no branch on the data
// and no step that waits on a lookup: every byte is written, and the write position stays put
// after a replaced letter so that its second byte is overwritten next.
char *removeLetters(std::string_view line, char *dst)
{
    const char *src = line.data();
    const char *const end = src + line.size();
    bool afterLetter = false;

    while (end - src > 1) {
        // Plain ASCII has no table letter: copy it a block at a time.
        if (!afterLetter) {
            while (end - src >= kBlockSize && isAsciiBlock(src)) {
                std::memcpy(dst, src, kBlockSize);
                src += kBlockSize;
                dst += kBlockSize;
            }
        }
        // Then byte by byte up to the next block boundary; the last byte is left to the end.
        const char *const stop = end - src > kBlockSize ? src + kBlockSize : end - 1;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (; src < stop; ++src) {
            std::uint16_t pair;
            std::memcpy(&pair, src, sizeof pair);
            const unsigned char output = kOutput[pair];
            *dst = static_cast<char>(output);
            dst += afterLetter ? 0 : 1;
            // A replaced letter is the only case where an ASCII byte is written for a
            // non-ASCII one.
            afterLetter = ((output ^ pair) & 0x80) != 0;
        }
    }
    // The last byte has no successor, so it cannot start a letter.
    if (src != end) {
        *dst = *src;
        dst += afterLetter ? 0 : 1;
    }
    return dst;
}

#ifdef CISTIC_HAVE_SIMD
// From this length on, a text goes through the streaming filter's vector loop (with line
// breaks left alone); below it the set-up costs more than the loop saves.
constexpr std::size_t kVectorMinimum = 256;

char *removeLettersWithVectors(std::string_view line, char *dst)
{
    const detail::FilterSettings settings{LineBreaks::Keep, true};
    auto *const out = reinterpret_cast<unsigned char *>(dst);
    unsigned dropNext = 0;
    // The vector loop needs two bytes to look ahead into; the last two bytes have none, so
    // they are finished with two NULs after them, which start and end no letter.
    const std::size_t head = line.size() - 2;
    std::size_t written = detail::filterSimd(reinterpret_cast<const unsigned char *>(line.data()),
                                             head, out, settings, dropNext);
    const unsigned char last[4] = {static_cast<unsigned char>(line[head]),
                                   static_cast<unsigned char>(line[head + 1]), 0, 0};
    written += detail::filterPortable(last, 2, out + written, settings, dropNext);
    return dst + written;
}
#endif

} // namespace

void RemoveCzechCharactersInto(std::string_view line, std::string &out)
{
    const std::size_t start = out.size();
#ifdef CISTIC_HAVE_SIMD
    if (line.size() >= kVectorMinimum) {
        out.resize(start + line.size() + detail::kOutputSlack);
        out.resize(static_cast<std::size_t>(
            removeLettersWithVectors(line, out.data() + start) - out.data()));
        return;
    }
#endif
    out.resize(start + line.size()); // the result is never longer than the line
    out.resize(static_cast<std::size_t>(removeLetters(line, out.data() + start) - out.data()));
}

std::string RemoveCzechCharacters(std::string_view line)
{
    std::string result;
    RemoveCzechCharactersInto(line, result);
    return result;
}

} // namespace cistic
