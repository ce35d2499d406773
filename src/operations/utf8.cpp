// SPDX-License-Identifier: MIT

#include "utf8.h"

namespace cistic::utf8 {
namespace {

// A lead byte's sequence length, and the range its second byte must be in so that the form is
// the shortest one, no surrogate and not past U+10FFFF; the later bytes are any continuation
// byte. Length 0: the byte leads no character.
struct Lead
{
    std::size_t length;
    unsigned char secondMin;
    unsigned char secondMax;
};

constexpr Lead leadOf(unsigned char byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte < 0xC2)
        return {0, 0, 0}; // a continuation byte, or C0 and C1, which lead only over-long forms
    if (byte < 0xE0)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF}; // below: over-long
    if (byte == 0xED)
        return {3, 0x80, 0x9F}; // above: the surrogates D800..DFFF
    if (byte < 0xF0)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF}; // below: over-long
    if (byte < 0xF4)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F}; // above: past U+10FFFF
    return {0, 0, 0};
}

constexpr bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// How many of bytes[0..size) (at most the lead's length) fit the lead's sequence.
std::size_t fitting(const Lead &lead, const unsigned char *bytes, std::size_t size)
{
    std::size_t i = 1;
    if (i < size && i < lead.length) {
        if (bytes[1] < lead.secondMin || bytes[1] > lead.secondMax)
            return 1;
        ++i;
    }
    while (i < size && i < lead.length && isContinuation(bytes[i]))
        ++i;
    return i;
}

} // namespace

Character decode(const unsigned char *bytes, std::size_t size)
{
    const Lead lead = leadOf(bytes[0]);
    if (lead.length == 1)
        return {bytes[0], 1};
    if (lead.length == 0 || size < lead.length || fitting(lead, bytes, size) < lead.length)
        return {};
    char32_t codePoint = bytes[0] & (0x7F >> lead.length);
    for (std::size_t i = 1; i < lead.length; ++i)
        codePoint = codePoint << 6 | (bytes[i] & 0x3F);
    return {codePoint, lead.length};
}

Character decodeBefore(const unsigned char *bytes, std::size_t end)
{
    // The lead byte is the first byte back that is no continuation byte, at most three back.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuation(bytes[start]))
        --start;
    const Character character = decode(bytes + start, end - start);
    if (character.codePoint != kInvalid && character.length == end - start)
        return character;
    return {};
}

bool isIncomplete(const unsigned char *bytes, std::size_t size)
{
    if (size == 0)
        return false;
    const Lead lead = leadOf(bytes[0]);
    return size < lead.length && fitting(lead, bytes, size) == size;
}

std::size_t incompleteTail(const unsigned char *bytes, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char byte = bytes[size - back];
        if (!isContinuation(byte))
            return isIncomplete(bytes + size - back, back) ? back : 0;
    }
    return 0;
}

} // namespace cistic::utf8
