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
using DJ = hn::CappedTag<std::uint8_t, 32>;

// Joins the vectors from p on whose line ends are all plain, and returns where the first one
// that has a byte to look at closer begins, or where fewer than two vectors are left (`special`
// 0). For that vector, `lfBits` has its LFs, and `special` is not 0: a bit of it is a byte to
// look at, or (with kParagraphs) the byte before a line's first one after its blanks, where
// that one is not text; the line's LF comes no later. So the lowest bit of the two together
// is the first LF or byte to look at. Every step a vector takes counts, as the
// filter keeps pace with memory only when it takes few: nothing in it calls a function (which
// would cost every vector its constants: no vector register keeps across a call), and where
// lines begin is left for afterLastLf() to find once it returns.
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
HWY_INLINE const unsigned char *joinPlainVectors(const unsigned char *p, const unsigned char *end,
                                                 unsigned char *&outRef, std::uint64_t &special,
                                                 std::uint64_t &lfBits)
{
    const DJ d;
    const auto lanes = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    const auto lf = hn::Set(d, kLf);
    const auto cr = hn::Set(d, kCr);
    const auto lead = hn::Set(d, kSeparatorLead);
    const auto space = hn::Set(d, ' ');
    const auto tab = hn::Set(d, '\t');
    const auto hyphen = hn::Set(d, '-');
    const auto softHyphenSecond = hn::Set(d, kSoftHyphenSecond);
    unsigned char *out = outRef;
    special = 0;
    // Past `stop` fewer than two vectors are left (one comparison a vector, not three steps).
    const unsigned char *const stop = p + std::max<std::ptrdiff_t>(end - p - 2 * lanes + 1, 0);
    for (; p < stop; p += lanes) {
        const auto block = hn::LoadU(d, p);
        const auto next = hn::LoadU(d, p + 1);
        const auto lfs = hn::Eq(block, lf);
        lfBits = maskBits(d, lfs);
        // What needs a closer look is a CR, a line or paragraph separator, or an LF that
        // plainLineEnd() would not call plain. Most text has neither CR nor E2, and few lines
        // end in '-' or AD (a soft hyphen's end, but also í's): only a vector with one of them
        // is looked at closer (bit i for the byte at p[i]).
        auto unusual = hn::Or(hn::Eq(block, cr), hn::Eq(block, lead));
        if constexpr (kDehyphenate) {
            const auto before = hn::LoadU(d, p - 1);
            unusual = hn::Or(unusual, hn::And(lfs, hn::Or(hn::Eq(before, hyphen),
                                                          hn::Eq(before, softHyphenSecond))));
        }
        if constexpr (kParagraphs) {
            // Bit i stands for p[i + 1]. A line is plain when the first byte after its spaces
            // and tabs, in this vector, is text: adding the first bit of a run that follows an
            // LF carries to the bit after the run (past the last lane where the run reaches the
            // vector's end).
            const std::uint64_t blank =
                maskBits(d, hn::Or(hn::Eq(next, space), hn::Eq(next, tab)));
            const std::uint64_t notText =
                maskBits(d, hn::Or(hn::Eq(hn::Max(next, space), space), hn::Eq(next, lead)));
            const std::uint64_t textStart = ((blank + (lfBits & blank)) | lfBits) & ~blank;
            special = textStart & (notText | std::uint64_t{1} << lanes);
        }
        if (HWY_UNLIKELY(!hn::AllFalse(d, unusual))) {
            const auto afterNext = hn::LoadU(d, p + 2);
            const auto separator = hn::And(
                hn::And(hn::Eq(block, lead), hn::Eq(next, hn::Set(d, kSeparatorSecond))),
                hn::Eq(hn::And(afterNext, hn::Set(d, kSeparatorThirdMask)),
                       hn::Set(d, kSeparatorThird)));
            special |= maskBits(d, hn::Or(hn::Eq(block, cr), separator));
            if constexpr (kDehyphenate) {
                // '-' or a soft hyphen (C2 AD; not í, C3 AD) before the LF.
                const auto before = hn::LoadU(d, p - 1);
                const auto twoBefore = hn::LoadU(d, p - 2);
                const auto softHyphen =
                    hn::And(hn::Eq(before, softHyphenSecond),
                            hn::Eq(twoBefore, hn::Set(d, kSoftHyphenLead)));
                special |= lfBits & maskBits(d, hn::Or(hn::Eq(before, hyphen), softHyphen));
            }
        }
        if (special != 0)
            break;
        // No branch on whether the vector holds an LF: about half of them do, so that such a
        // branch would be mispredicted at every other vector.
        if constexpr (kSpace) {
            hn::StoreU(hn::IfThenElse(lfs, space, block), d, out);
            out += lanes;
        } else if (hwy::PopCount(lfBits) <= 2) {
            out += joinAroundDrops(d, block, next, hn::LoadU(d, p + 2), lfBits, out);
        } else {
            // The pieces between the LFs, each stored whole and overwritten by the next.
            const unsigned char *from = p;
            for (std::uint64_t lineEnds = lfBits; lineEnds != 0; lineEnds &= lineEnds - 1) {
                const unsigned char *const lineEnd = p + std::countr_zero(lineEnds);
                hn::StoreU(hn::LoadU(d, from), d, out);
                out += lineEnd - from;
                from = lineEnd + 1;
            }
            hn::StoreU(hn::LoadU(d, from), d, out);
            out += p + lanes - from;
        }
    }
    outRef = out;
    return p;
}

// Where the line that reaches p began, joinPlainVectors() having joined the lines from `from`
// on: just after the last LF in [from, p), or lineStart where there is none. Back a vector at a
// time, as the last line end is seldom far; each byte the loop joined is looked at once.
HWY_INLINE const unsigned char *afterLastLf(const unsigned char *from, const unsigned char *p,
                                            const unsigned char *lineStart)
{
    const DJ d;
    const auto lanes = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    while (p - from >= lanes) {
        p -= lanes;
        const std::uint64_t lfBits = maskBits(d, hn::Eq(hn::LoadU(d, p), hn::Set(d, kLf)));
        if (lfBits != 0)
            return p + (64 - std::countl_zero(lfBits));
    }
    for (; p > from; --p) {
        if (p[-1] == kLf)
            return p;
    }
    return lineStart;
}

template<bool kSpace, bool kParagraphs, bool kDehyphenate>
const unsigned char *CopyLinesVector(const unsigned char *begin, const unsigned char *p,
                                     const unsigned char *end, unsigned char *&out,
                                     const unsigned char *&lineStart)
{
    // p > begin + 1 makes p[-2] readable: the chunk's first two bytes go on their own. The
    // loads reach p[lanes + 1]; the margin of two vectors leaves passPlain() the bytes after
    // the one it takes.
    while (p - begin < 2 && p < end) {
        if (canStartLineBreak(*p)) {
            if (!passPlain<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
        } else {
            *out++ = *p++;
        }
    }
    for (;;) {
        std::uint64_t special;
        std::uint64_t lfBits;
        const unsigned char *const from = p;
        p = joinPlainVectors<kSpace, kParagraphs, kDehyphenate>(p, end, out, special, lfBits);
        lineStart = afterLastLf(from, p, lineStart);
        if (special == 0)
            break;
        // The vector up to its first LF or byte to look at, then that one on its own.
        hn::StoreU(hn::LoadU(DJ(), p), DJ(), out);
        const int skip = std::countr_zero(special | lfBits);
        out += skip; // no LF on the way
        p += skip;
        if (!passPlain<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
            return p;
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
