// SPDX-License-Identifier: MIT
// JoinFilter's copy loop (join_lines.h) with vector instructions, built for each target inside
// filter_kernel_simd.cpp's target namespace, so that the table of targets that picks
// TextFilter's loop picks this one too. No include guard: it is compiled once per target.
//
// A whole vector at a time where all its line ends are plain (plainLineEnd() for each LF, with
// the bytes before and after it read as vectors too), so that the next vector's address does
// not wait on where this one's lines end; one line end at a time where one is not. At most 32
// lanes, so that a vector's bits and the one carried past it fit in 64 bits.

#if HWY_TARGET != HWY_SCALAR
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
const unsigned char *CopyLinesVector(const unsigned char *begin, const unsigned char *p,
                                     const unsigned char *end, unsigned char *&out,
                                     const unsigned char *&lineStart)
{
    using DJ = hn::CappedTag<std::uint8_t, 32>;
    const DJ d;
    const auto lanes = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    const auto lf = hn::Set(d, kLf);
    const auto cr = hn::Set(d, kCr);
    const auto lead = hn::Set(d, kSeparatorLead);
    const auto space = hn::Set(d, ' ');
    const auto tab = hn::Set(d, '\t');
    // p > begin + 1 makes p[-2] readable: the chunk's first two bytes go on their own. The
    // loads reach p[lanes]; the margin of two vectors leaves plainLineEnd() its byte after.
    while (p - begin < 2 && p < end) {
        if (canStartLineBreak(*p)) {
            if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
        } else {
            *out++ = *p++;
        }
    }
    while (end - p >= 2 * lanes) {
        const auto block = hn::LoadU(d, p);
        const auto lfs = hn::Eq(block, lf);
        const auto others = hn::Or(hn::Eq(block, cr), hn::Eq(block, lead));
        const std::uint64_t candidates = maskBits(d, hn::Or(lfs, others));
        if (candidates == 0) {
            hn::StoreU(block, d, out);
            p += lanes;
            out += lanes;
            continue;
        }
        // Bit i: the line end at p[i] needs a closer look (see plainLineEnd()).
        const std::uint64_t lfBits = maskBits(d, lfs);
        std::uint64_t special = maskBits(d, others);
        if constexpr (kParagraphs) {
            // Bit i stands for p[i + 1]. A line that begins with spaces and tabs is plain when
            // text follows them in this vector: adding a run's first bit carries to the bit
            // after the run (past the last lane where the run reaches the vector's end).
            const auto next = hn::LoadU(d, p + 1);
            const std::uint64_t blank =
                maskBits(d, hn::Or(hn::Eq(next, space), hn::Eq(next, tab)));
            const std::uint64_t notText =
                maskBits(d, hn::Or(hn::Eq(hn::Max(next, space), space), hn::Eq(next, lead)));
            const std::uint64_t afterBlanks = (blank + (lfBits & blank)) & ~blank;
            special |= (lfBits & notText & ~blank)
                | (afterBlanks & (notText | std::uint64_t{1} << lanes));
        }
        if constexpr (kDehyphenate) {
            // A line that ends in '-' or a soft hyphen (C2 AD; not í, C3 AD).
            const auto before = hn::LoadU(d, p - 1);
            const auto twoBefore = hn::LoadU(d, p - 2);
            const auto softHyphen = hn::And(hn::Eq(before, hn::Set(d, kSoftHyphenSecond)),
                                            hn::Eq(twoBefore, hn::Set(d, kSoftHyphenLead)));
            special |= lfBits
                & maskBits(d, hn::Or(hn::Eq(before, hn::Set(d, '-')), softHyphen));
        }
        if (special != 0) {
            hn::StoreU(block, d, out);
            const int skip = std::countr_zero(candidates);
            out += skip;
            p += skip;
            if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
            continue;
        }
        lineStart = p + (64 - std::countl_zero(candidates));
        if constexpr (kSpace) {
            hn::StoreU(hn::IfThenElse(lfs, space, block), d, out);
            out += lanes;
        } else {
            // The pieces between the LFs, each stored whole and overwritten by the next.
            const unsigned char *from = p;
            for (std::uint64_t lineEnds = candidates; lineEnds != 0; lineEnds &= lineEnds - 1) {
                const unsigned char *const lineEnd = p + std::countr_zero(lineEnds);
                hn::StoreU(hn::LoadU(d, from), d, out);
                out += lineEnd - from;
                from = lineEnd + 1;
            }
            hn::StoreU(hn::LoadU(d, from), d, out);
            out += p + lanes - from;
        }
        p += lanes;
    }
    return copyLinesPortable<kSpace, kParagraphs, kDehyphenate>(begin, p, end, out, lineStart);
}
#endif

// This target's copy loop for a set of options; with one lane, the portable one.
CopyLines CopyLinesForTarget(unsigned options)
{
#if HWY_TARGET == HWY_SCALAR
    return portableCopyLines(options);
#else
    return withCopyOptions(options, []<bool kSpace, bool kParagraphs, bool kDehyphenate>() {
        return &CopyLinesVector<kSpace, kParagraphs, kDehyphenate>;
    });
#endif
}
