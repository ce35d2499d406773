// SPDX-License-Identifier: MIT

#include "filter_kernels.h"
#include "join_lines.h"
#include "reference.h"
#include "text_filter.h"
#include "text_operations.h"

#include <QByteArrayList>
#include <QTest>

#ifdef CISTIC_HAVE_SIMD
#include <hwy/targets.h>
#endif

#include <algorithm>
#include <random>

using namespace cistic;

namespace {

std::string toStd(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// QCOMPARE shows the bytes of a QByteArray on failure, not those of a std::string.
QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

std::vector<std::string> toLines(const QByteArrayList &list)
{
    std::vector<std::string> lines;
    for (const QByteArray &line : list)
        lines.push_back(toStd(line));
    return lines;
}

const QByteArray deleteMode = QByteArray::fromStdString(std::string(kDeleteMode));
const QByteArray spaceMode = QByteArray::fromStdString(std::string(kSpaceMode));

// Random text made of what real input mixes: ASCII, table letters, other Latin letters with
// diacritics, combining marks, line-break look-alikes and raw bytes that are not valid UTF-8.
std::string randomText(std::mt19937 &rng, std::size_t maxLength)
{
    static const std::vector<std::string> pieces{
        "a", "Z", " ", "\t", "0", ".", std::string(1, '\0'),
        "\xC4\x9B", "\xC5\xA1", "\xC4\x8D", "\xC5\x99", "\xC5\xBE", "\xC3\xBD", "\xC3\xA1",
        "\xC3\xAD", "\xC3\xA9", "\xC3\xBA", "\xC5\xAF", "\xC5\x88", "\xC5\xA5", "\xC4\x8F",
        "\xC4\x9A", "\xC5\xA0", "\xC4\x8C", "\xC5\x98", "\xC5\xBD", "\xC3\x9D", "\xC3\x81",
        "\xC3\x8D", "\xC3\x89", "\xC3\x9A", "\xC5\xAE", "\xC5\x87", "\xC5\xA4", "\xC4\x8E",
        "\xC3\xB3", "\xC3\x93", "\xC3\xA4", "\xC4\xBE", "\xC5\x82", // ó Ó ä ľ ł
        "\xCC\x8C", "\xCC\x81",                                     // combining caron, acute
        "\xC2\xA0", "\xF0\x9F\x98\x80",                             // no-break space, emoji
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80", "\xE2",         // separators, truncated
        "\n", "\r", "\r\n",
    };
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> rawByte(0x80, 0xFF);
    std::uniform_int_distribution<int> kind(0, 9);
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n) {
        if (kind(rng) == 0)
            text += static_cast<char>(rawByte(rng));
        else
            text += pieces[piece(rng)];
    }
    return text;
}

} // namespace

class TestOperations : public QObject
{
    Q_OBJECT

private slots:
    void removeLineBreaks_data();
    void removeLineBreaks();

    void removeCzechCharacters_data();
    void removeCzechCharacters();
    void removeCzechCharactersIntoAppendsInPlace();
    void removeCzechCharactersMatchesReference();

    void textFilterMatchesReference();
    void textFilterLineBreaks_data();
    void textFilterLineBreaks();
    void textFilterHoldsBackOnlyWhatIsUndecided_data();
    void textFilterHoldsBackOnlyWhatIsUndecided();
    void filterKernelsAgree();
    void copyLoopsAgree();
};

void TestOperations::removeLineBreaks_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("expected");

    const QByteArrayList abc{"a", "b", "c"};
    QTest::newRow("delete joins directly") << abc << deleteMode << QByteArray("abc");
    QTest::newRow("space follows every line") << abc << spaceMode << QByteArray("a b c ");
    QTest::newRow("own trailing space kept")
        << QByteArrayList{"a ", "b"} << spaceMode << QByteArray("a  b ");
    QTest::newRow("tabs and spaces kept")
        << QByteArrayList{"\t a \t", " b"} << deleteMode << QByteArray("\t a \t b");
    QTest::newRow("empty line, delete")
        << QByteArrayList{"a", "", "b"} << deleteMode << QByteArray("ab");
    QTest::newRow("empty line, space")
        << QByteArrayList{"a", "", "b"} << spaceMode << QByteArray("a  b ");
    QTest::newRow("only empty lines, space")
        << QByteArrayList{"", ""} << spaceMode << QByteArray("  ");
    QTest::newRow("no lines, delete") << QByteArrayList{} << deleteMode << QByteArray();
    QTest::newRow("no lines, space") << QByteArrayList{} << spaceMode << QByteArray();
    QTest::newRow("single line, delete") << QByteArrayList{"x"} << deleteMode << QByteArray("x");
    QTest::newRow("single line, space") << QByteArrayList{"x"} << spaceMode << QByteArray("x ");
    QTest::newRow("Czech letters untouched")
        << QByteArrayList{"Žluť", "kůň"} << spaceMode << QByteArray("Žluť kůň ");
    QTest::newRow("NUL and invalid bytes kept")
        << QByteArrayList{QByteArray("a\0b", 3), "\xC4\xFF"} << deleteMode
        << QByteArray("a\0b\xC4\xFF", 5);

    // Only the two exact literals are modes; anything else yields nothing.
    const QByteArrayList text{"a", "b"};
    QTest::newRow("small first letter")
        << text << QByteArray("znaky odřádkování smazat") << QByteArray();
    QTest::newRow("delete mode, trailing space") << text << deleteMode + ' ' << QByteArray();
    QTest::newRow("space mode, trailing space") << text << spaceMode + ' ' << QByteArray();
    QTest::newRow("space mode, leading space") << text << ' ' + spaceMode << QByteArray();
    QTest::newRow("capitals") << text << deleteMode.toUpper() << QByteArray();
    // "Znaky odřádkování smazat" with ř and á decomposed (NFD) looks the same but is not.
    QTest::newRow("decomposed letters")
        << text << QByteArray("Znaky odr\xCC\x8C\x61\xCC\x81\x64kova\xCC\x81ni\xCC\x81 smazat")
        << QByteArray();
    QTest::newRow("empty mode") << text << QByteArray() << QByteArray();
    QTest::newRow("mode without diacritics")
        << text << QByteArray("Znaky odradkovani smazat") << QByteArray();
}

void TestOperations::removeLineBreaks()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytes(RemoveLineBreaks(toLines(lines), toStd(mode))), expected);
}

void TestOperations::removeCzechCharacters_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("pangram, ó stays") << QByteArray("Příliš žluťoučký kůň úpěl ďábelské ódy")
                                     << QByteArray("Prilis zlutoucky kun upel dabelske ódy");
    QTest::newRow("capitals") << QByteArray("ŽLUŤOUČKÝ KŮŇ") << QByteArray("ZLUTOUCKY KUN");
    QTest::newRow("all 14 small") << QByteArray("ěščřžýáíéúůňťď")
                                  << QByteArray("escrzyaieuuntd");
    QTest::newRow("all 14 capital") << QByteArray("ĚŠČŘŽÝÁÍÉÚŮŇŤĎ")
                                    << QByteArray("ESCRZYAIEUUNTD");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no table letter") << QByteArray("Hello, world! 123")
                                     << QByteArray("Hello, world! 123");
    QTest::newRow("letters not in the table")
        << QByteArray("óÓäöüôľĺŕłÄÖÜÔĽĹŔŁàèìòùâêîûç") << QByteArray("óÓäöüôľĺŕłÄÖÜÔĽĹŔŁàèìòùâêîûç");
    QTest::newRow("combining caron after e") << QByteArray("e\xCC\x8C") << QByteArray("e\xCC\x8C");
    QTest::newRow("combining mark after a table letter")
        << QByteArray("\xC4\x9B\xCC\x81") << QByteArray("e\xCC\x81");
    QTest::newRow("no-break space") << QByteArray("v\xC2\xA0lese") << QByteArray("v\xC2\xA0lese");
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80\xC5\xA1")
                                         << QByteArray("\xF0\x9F\x98\x80s");
    QTest::newRow("NUL bytes") << QByteArray("\0\xC5\xA1\0", 4) << QByteArray("\0s\0", 3);
    QTest::newRow("lone lead byte at the end") << QByteArray("ab\xC4") << QByteArray("ab\xC4");
    QTest::newRow("lone lead byte alone") << QByteArray("\xC5") << QByteArray("\xC5");
    QTest::newRow("lead before a letter") << QByteArray("\xC5\xC4\x8D") << QByteArray("\xC5" "c");
    QTest::newRow("lead before ASCII") << QByteArray("\xC3" "a") << QByteArray("\xC3" "a");
    QTest::newRow("lone continuation bytes")
        << QByteArray("\xA1\x9B\x8D") << QByteArray("\xA1\x9B\x8D");
    QTest::newRow("overlong-looking lead") << QByteArray("\xC2\xA1\xC6\xA1")
                                           << QByteArray("\xC2\xA1\xC6\xA1");
    QTest::newRow("continuation after a letter") << QByteArray("\xC5\xA1\xA1")
                                                 << QByteArray("s\xA1");
    QTest::newRow("letter straddling a 32-byte block")
        << QByteArray(31, 'x') + "\xC5\xA1" + QByteArray(40, 'y')
        << QByteArray(31, 'x') + "s" + QByteArray(40, 'y');
    QTest::newRow("letter at the end of a long ASCII run")
        << QByteArray(64, 'x') + "\xC4\x8E" << QByteArray(64, 'x') + "D";
}

void TestOperations::removeCzechCharacters()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytes(RemoveCzechCharacters(toStd(input))), expected);
}

// The window reserves its lines' total once and appends every line: no line may make the
// result grow, however long, and the bytes already there stay.
void TestOperations::removeCzechCharactersIntoAppendsInPlace()
{
    std::vector<std::string> lines;
    for (const std::size_t length : {0, 1, 3, 63, 64, 65, 200, 5000}) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i)
            line += i % 3 == 0 ? "č" : "x"; // a letter straddles every vector's end somewhere
        lines.push_back(line);
    }
    // Long lines are filtered 4 KiB at a time: a letter across two pieces, one ending the
    // last piece, and a lead byte that the filter holds until the end, alone or in mid-line.
    lines.push_back(std::string(4095, 'x') + "ď" + std::string(300, 'y'));
    lines.push_back(std::string(8190, 'x') + "Ť");
    lines.push_back(std::string(5000, 'x') + "\xC5");
    lines.push_back(std::string(4095, 'x') + "\xC5" + std::string(5000, 'y'));
    for (const std::string &line : lines) {
        std::string out = "kůň|";
        RemoveCzechCharactersInto("kůň", out);
        out.reserve(out.size() + line.size());
        const char *const storage = out.data();
        RemoveCzechCharactersInto(line, out);
        QCOMPARE(bytes(out), bytes("kůň|kun" + reference::removeCzechCharacters(line)));
        QCOMPARE(static_cast<const void *>(out.data()), static_cast<const void *>(storage));
    }
}

// Compares with the literal 28-pass replacement on random lines of every length up to a few
// kilobytes, so that the block skipping, the byte loop and the vector loop meet every kind of
// byte.
void TestOperations::removeCzechCharactersMatchesReference()
{
    std::mt19937 rng(15122026);
    for (int round = 0; round < 20000; ++round) {
        // Long texts take the vector loop where the build has one.
        const std::size_t pieces = round % 20 == 0 ? 1500 : round % 2 == 0 ? 12 : 120;
        const std::string line = randomText(rng, pieces);
        const std::string result = RemoveCzechCharacters(line);
        QCOMPARE(bytes(result), bytes(reference::removeCzechCharacters(line)));
        QCOMPARE(result.size(), line.size() - reference::countTableLetters(line));
    }
}

// The command-line tool streams through a TextFilter; the window works on the line list.
// Both must give the same bytes, however the stream is cut into chunks.
void TestOperations::textFilterMatchesReference()
{
    std::mt19937 rng(31337);
    for (int round = 0; round < 4000; ++round) {
        // Short texts meet every seam case; long ones reach the vector loop.
        std::string text = randomText(rng, round % 4 == 0 ? 400 : 16);
        std::vector<std::size_t> cuts;
        std::uniform_int_distribution<std::size_t> cutCount(0, 4);
        std::uniform_int_distribution<std::size_t> offset(0, text.size());
        for (std::size_t n = cutCount(rng); n > 0; --n)
            cuts.push_back(offset(rng));
        std::sort(cuts.begin(), cuts.end());

        if (const auto mismatch = reference::checkFilter(text, cuts)) {
            qWarning("%s: the filter differs from the reference", mismatch->mode.c_str());
            QCOMPARE(bytes(mismatch->actual), bytes(mismatch->expected));
        }
    }
}

// What ends a line, and that the last line is ended. Each text is cut at every offset and
// fed byte by byte too; `expected` is the output with line breaks made LF and letters replaced,
// and every other mode is checked against the reference.
void TestOperations::textFilterLineBreaks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty stays empty") << QByteArray() << QByteArray();
    QTest::newRow("unterminated line ended") << QByteArray("kůň") << QByteArray("kun\n");
    QTest::newRow("LF") << QByteArray("a\n") << QByteArray("a\n");
    QTest::newRow("CR LF") << QByteArray("a\r\n") << QByteArray("a\n");
    QTest::newRow("CR") << QByteArray("a\r") << QByteArray("a\n");
    QTest::newRow("LF, CR LF and CR") << QByteArray("a\nb\r\nc\rd") << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("CR CR LF is two breaks") << QByteArray("a\r\r\nb") << QByteArray("a\n\nb\n");
    QTest::newRow("CR LF LF is two breaks") << QByteArray("a\r\n\nb") << QByteArray("a\n\nb\n");
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\n\nb\n");
    QTest::newRow("CR LF CR LF") << QByteArray("\r\n\r\n") << QByteArray("\n\n");
    QTest::newRow("line and paragraph separators")
        << QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xE2\x80\xA9") << QByteArray("a\nb\nc\n");
    QTest::newRow("CR before a separator") << QByteArray("a\r\xE2\x80\xA8" "b")
                                           << QByteArray("a\n\nb\n");
    QTest::newRow("other E2 80 characters stay")
        << QByteArray("\xE2\x80\x9E" "a\xE2\x80\x9C\xE2\x80\xA6")
        << QByteArray("\xE2\x80\x9E" "a\xE2\x80\x9C\xE2\x80\xA6\n");
    QTest::newRow("truncated separator") << QByteArray("a\xE2\x80") << QByteArray("a\xE2\x80\n");
    QTest::newRow("lone lead byte last") << QByteArray("a\xC5") << QByteArray("a\xC5\n");
    QTest::newRow("only a break") << QByteArray("\n") << QByteArray("\n");
    QTest::newRow("spaces, tabs and NUL kept")
        << QByteArray(" a \t\n\tb\0", 8) << QByteArray(" a \t\n\tb\0\n", 9);
}

void TestOperations::textFilterLineBreaks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    const std::string input = toStd(text);
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < input.size(); ++cut)
        everyByte.push_back(cut);
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        QCOMPARE(bytes(reference::filterInChunks(input, {cut}, LineBreaks::ToLineFeed, true)),
                 expected);
        if (const auto mismatch = reference::checkFilter(input, {cut}))
            QFAIL(qPrintable(QString::fromStdString(mismatch->mode)));
    }
    QCOMPARE(bytes(reference::filterInChunks(input, everyByte, LineBreaks::ToLineFeed, true)),
             expected);
    QVERIFY(!reference::checkFilter(input, everyByte));
}

// What a chunk gives at once, before any later chunk or finish(): a live stream must not lag
// a line behind.
void TestOperations::textFilterHoldsBackOnlyWhatIsUndecided_data()
{
    QTest::addColumn<int>("lineBreaks");
    QTest::addColumn<bool>("removeCzech");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QByteArray>("expected");

    const int toLineFeed = int(LineBreaks::ToLineFeed);
    const int remove = int(LineBreaks::Remove);
    const int keep = int(LineBreaks::Keep);
    QTest::newRow("line ended by LF comes out whole")
        << toLineFeed << true << QByteArray("čaj\n") << QByteArray("caj\n");
    QTest::newRow("short line ended by LF") << toLineFeed << true << QByteArray("\n")
                                            << QByteArray("\n");
    QTest::newRow("table letter at the end") << toLineFeed << true << QByteArray("čaj ž")
                                             << QByteArray("caj z");
    QTest::newRow("separator at the end") << toLineFeed << false
                                          << QByteArray("a\xE2\x80\xA9") << QByteArray("a\n");
    QTest::newRow("trailing CR ends its line at once")
        << toLineFeed << true << QByteArray("a\r") << QByteArray("a\n");
    QTest::newRow("trailing CR, join with spaces")
        << int(LineBreaks::ToSpace) << false << QByteArray("a\r") << QByteArray("a ");
    QTest::newRow("CR LF across chunks is one break")
        << toLineFeed << false << QByteArray("a\r\nb\r") << QByteArray("a\nb\n");
    QTest::newRow("CR CR gives two at once")
        << toLineFeed << false << QByteArray("\r\r") << QByteArray("\n\n");
    QTest::newRow("trailing E2 waits") << remove << false << QByteArray("ab\xE2")
                                       << QByteArray("ab");
    QTest::newRow("trailing E2 80 waits") << remove << false << QByteArray("ab\xE2\x80")
                                          << QByteArray("ab");
    QTest::newRow("trailing lead byte waits when stripping")
        << keep << true << QByteArray("ab\xC5") << QByteArray("ab");
    QTest::newRow("trailing lead byte passes when joining")
        << remove << false << QByteArray("ab\xC5") << QByteArray("ab\xC5");
    QTest::newRow("trailing CR passes when lines are kept")
        << keep << true << QByteArray("ab\r") << QByteArray("ab\r");
    QTest::newRow("CR LF") << toLineFeed << false << QByteArray("\r\n") << QByteArray("\n");
}

void TestOperations::textFilterHoldsBackOnlyWhatIsUndecided()
{
    QFETCH(int, lineBreaks);
    QFETCH(bool, removeCzech);
    QFETCH(QByteArray, chunk);
    QFETCH(QByteArray, expected);

    // Whole, and byte by byte as a terminal delivers typed text.
    TextFilter whole(LineBreaks(lineBreaks), removeCzech);
    std::string out;
    whole.feed(toStd(chunk), out);
    QCOMPARE(bytes(out), expected);
    TextFilter bytewise(LineBreaks(lineBreaks), removeCzech);
    out.clear();
    for (const char byte : chunk)
        bytewise.feed(std::string_view(&byte, 1), out);
    QCOMPARE(bytes(out), expected);
}

#ifdef CISTIC_HAVE_SIMD
namespace {

const char *const kWrotePast = " (wrote past its room)";

// Runs one filter kernel over `text` (as a block whose last two bytes are only looked at) and
// returns what it wrote followed by the drop bits it carried out.
std::string runKernel(detail::FilterKernel kernel, const std::string &text,
                      detail::FilterSettings settings, detail::FilterState state)
{
    // A kernel may write only where its input's bytes would go: the filter gives it no more
    // room. A guard after that room tells if it wrote past.
    const std::size_t count = text.size() - 2;
    constexpr char kGuard = '\xA5';
    std::string out(count + 64, kGuard);
    // In storage of exactly its size, so that the sanitizers see a read past either end.
    const std::vector<unsigned char> input(text.begin(), text.end());
    const unsigned char *in = input.data();
    const std::size_t written = kernel(in, count, reinterpret_cast<unsigned char *>(out.data()),
                                       settings, state);
    const bool guardKept = out.find_first_not_of(kGuard, count) == std::string::npos;
    out.resize(written);
    return out + "|" + std::to_string(state.dropNext) + (state.lineOpen ? " open" : " closed")
        + (guardKept ? "" : kWrotePast);
}

} // namespace
#endif

// The portable loop and the vector loop, on every instruction set this machine has and the
// build made, must agree byte for byte in every mode, carries and line state included.
void TestOperations::filterKernelsAgree()
{
#ifndef CISTIC_HAVE_SIMD
    QSKIP("built without vector instructions");
#else
    std::mt19937 rng(99);
    std::vector<std::string> texts;
    const std::string endings[] = {"a", "\n", "\xC5\xBE", "\xE2\x80\xA9", "\r\n"};
    for (int round = 0; round < 1000; ++round) {
        std::string text = randomText(rng, round % 3 == 0 ? 400 : 60);
        if (round % 4 == 1) // as most text is: LF alone, no CR and no E2 to start a separator
            std::erase_if(text, [](char c) { return c == '\r' || c == '\xE2'; });
        if (round % 2 == 0 && text.size() >= 64) {
            // A whole number of vectors and up to three bytes, ending in a letter, break or
            // plain byte: the last bytes still decide whether the last line is open.
            const std::string &ending = endings[round / 2 % std::size(endings)];
            text.resize(text.size() / 64 * 64 + static_cast<std::size_t>(round / 10 % 4));
            text.replace(text.size() - ending.size(), ending.size(), ending);
        }
        texts.push_back(text + "xx");
    }

#if HWY_ARCH_X86
    // The programs pick the target without libhwy; what they pick from must be what libhwy
    // finds on this processor (less the portable fallbacks, which need no check).
    QStringList ours;
    for (const detail::VectorTarget &target : detail::vectorTargets())
        ours << QString::fromLatin1(target.name);
    QStringList highways;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets())
        highways << QString::fromLatin1(hwy::TargetName(target));
    for (QStringList *names : {&ours, &highways})
        names->removeIf([](const QString &name) { return name == "SCALAR" || name == "EMU128"; });
    QCOMPARE(ours, highways);
#endif

    QStringList tested;
    for (const detail::VectorTarget &target : detail::vectorTargets()) {
        // SCALAR, the fallback of a processor without SSSE3, has one lane: it runs the portable
        // loop itself, which is what the others are compared with.
        if (target.name == std::string_view("SCALAR"))
            continue;
        tested << QString::fromLatin1(target.name);
        for (const LineBreaks lineBreaks : {LineBreaks::ToLineFeed, LineBreaks::ToSpace,
                                            LineBreaks::Remove, LineBreaks::Keep}) {
            for (const bool removeCzech : {false, true}) {
                const detail::FilterSettings settings{lineBreaks, removeCzech};
                for (std::size_t t = 0; t < texts.size(); ++t) {
                    // Carried drops are left to the chunked filter's tests: they only ever
                    // drop a letter's or separator's rest, which random text cannot promise.
                    const detail::FilterState state{0, t % 2 == 0};
                    const QByteArray simd =
                        bytes(runKernel(target.kernel, texts[t], settings, state));
                    const QByteArray portable =
                        bytes(runKernel(detail::filterPortable, texts[t], settings, state));
                    if (simd != portable)
                        qWarning("vector loop on %s, mode %d/%d differs", target.name,
                                 int(lineBreaks), removeCzech);
                    QCOMPARE(simd, portable);
                    QVERIFY(!simd.endsWith(kWrotePast));
                }
            }
        }
    }
    qInfo("vector targets tested: %s", qPrintable(tested.join(QLatin1String(", "))));
#endif
}

#ifdef CISTIC_HAVE_SIMD
namespace {

// Runs one of JoinFilter's copy loops from `start` in `text` and returns what it wrote, where it
// stopped and where it says the line starts; a guard tells if it wrote more than a vector past
// its input's size.
std::string runCopyLoop(detail::CopyLines copy, const std::string &text, std::size_t start)
{
    constexpr char kGuard = '\xA5';
    constexpr std::size_t kSlack = 64;
    std::string out(text.size() + kSlack + 64, kGuard);
    // In storage of exactly its size, so that the sanitizers see a read past either end.
    const std::vector<unsigned char> input(text.begin(), text.end());
    const unsigned char *begin = input.data();
    auto *const outStart = reinterpret_cast<unsigned char *>(out.data());
    unsigned char *to = outStart;
    const unsigned char *lineStart = begin + start;
    const unsigned char *stop = copy(begin, begin + start, begin + text.size(), to, lineStart);
    const bool guardKept =
        out.find_first_not_of(kGuard, text.size() + kSlack) == std::string::npos;
    out.resize(static_cast<std::size_t>(to - outStart));
    return out + "|" + std::to_string(stop - begin) + "|" + std::to_string(lineStart - begin)
        + (guardKept ? "" : kWrotePast);
}

} // namespace
#endif

// JoinFilter's copy loop, on every target, agrees with its portable form with every set of
// options: what it copies, where it stops and where it takes the line to start.
void TestOperations::copyLoopsAgree()
{
#ifndef CISTIC_HAVE_SIMD
    QSKIP("built without vector instructions");
#else
    static const std::vector<std::string> pieces{
        "a", "b", "Z", " ", "\t", "\f", "\v", "-", "\n", "\n", "\n", "\r", "\xC2\xAD", "\xC3\xAD",
        "\xC2", "\xAD", "\xE2\x80\xA8", "\xE2\x80\x9E", "\xE2", "\xC5\xBE", "1", ".",
        std::string(40, 'x'), std::string(40, ' '),
    };
    std::mt19937 rng(2);
    std::vector<std::string> texts;
    for (int round = 0; round < 600; ++round) {
        std::uniform_int_distribution<std::size_t> count(0, round % 5 == 0 ? 200 : 40);
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        std::string text;
        for (std::size_t n = count(rng); n > 0; --n)
            text += pieces[pick(rng)];
        texts.push_back(text);
    }
    QStringList tested;
    for (const detail::VectorTarget &target : detail::vectorTargets()) {
        if (target.name == std::string_view("SCALAR"))
            continue; // the portable loop itself, as above
        tested << QString::fromLatin1(target.name);
        for (unsigned options = 0; options < 8; ++options) {
            const detail::CopyLines vector = target.copyLines(options);
            const detail::CopyLines portable = detail::portableCopyLines(options);
            for (const std::string &text : texts) {
                for (const std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
                    if (start > text.size())
                        continue;
                    const QByteArray got = bytes(runCopyLoop(vector, text, start));
                    const QByteArray wanted = bytes(runCopyLoop(portable, text, start));
                    if (got != wanted)
                        qWarning("copy loop on %s, options %u differs", target.name, options);
                    QCOMPARE(got, wanted);
                    QVERIFY(!got.endsWith(kWrotePast));
                }
            }
        }
    }
    qInfo("copy loop targets tested: %s", qPrintable(tested.join(QLatin1String(", "))));
#endif
}

QTEST_APPLESS_MAIN(TestOperations)
#include "tst_operations.moc"
