// Telling a source's encoding, and the bytes a marker stands for in it.

#include "engine/SourceEncoding.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// A byte sample and the encoding DetectEncoding should settle on for it.
struct SampleCase {
    const char* name;
    std::string sample;
    TSourceEncoding encoding;
};

void PrintTo(const SampleCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Di = "\xE7\xAC\xAC";                    // 第 in UTF-8
const std::string GbDi = "\xB5\xDA";                      // 第 in GB18030
const std::string GbChapter = "\xB5\xDA\xD2\xBB\xD5\xC2"; // 第一章 in GB18030

class DetectEncodingTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(DetectEncodingTest, TellsTheEncoding) {
    EXPECT_EQ(DetectEncoding(GetParam().sample), GetParam().encoding);
}

// In these samples the answer is UTF-8 when every byte fits its rules, the empty sample included.
// An overlong form, a surrogate, a value past the largest character, lead byte F5 or a stray
// continuation byte each turn the answer to GB18030. A character cut short is excused only at the
// very end, and only while its bytes so far are allowed. CutBeforeMore has bytes after the cut,
// and the two bytes of CutSurrogateAtEnd already rule it out.
INSTANTIATE_TEST_SUITE_P(
    Samples, DetectEncodingTest,
    ::testing::Values(
        SampleCase{"Empty", "", TSourceEncoding::Utf8},
        SampleCase{"Ascii", "\\E one\r\ntext\n", TSourceEncoding::Utf8},
        SampleCase{"Chinese", Di + "\xE4\xB8\x80\xE7\xAB\xA0\n", TSourceEncoding::Utf8},
        SampleCase{"FourByteCharacter", "\xF0\x9F\x98\x80", TSourceEncoding::Utf8},
        SampleCase{"LargestCharacter", "\xF4\x8F\xBF\xBF", TSourceEncoding::Utf8},
        SampleCase{"Gbk", GbChapter + "\r\n", TSourceEncoding::Gb18030},
        SampleCase{"OverlongTwoBytes", "a\xC0\x80", TSourceEncoding::Gb18030},
        SampleCase{"OverlongC1", "a\xC1\xBF", TSourceEncoding::Gb18030},
        SampleCase{"OverlongThreeBytes", "\xE0\x80\xAF", TSourceEncoding::Gb18030},
        SampleCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", TSourceEncoding::Gb18030},
        SampleCase{"Surrogate", "\xED\xA0\x80", TSourceEncoding::Gb18030},
        SampleCase{"LastSurrogate", "\xED\xBF\xBF", TSourceEncoding::Gb18030},
        SampleCase{"PastLargestCharacter", "\xF4\x90\x80\x80", TSourceEncoding::Gb18030},
        SampleCase{"LeadByteF5", "\xF5\x80\x80\x80", TSourceEncoding::Gb18030},
        SampleCase{"LoneContinuation", "a\x80", TSourceEncoding::Gb18030},
        SampleCase{"CutAtEnd", "a"s + Di.substr(0, 2), TSourceEncoding::Utf8},
        SampleCase{"FourByteCutAtEnd", "a\xF0\x9F\x98", TSourceEncoding::Utf8},
        SampleCase{"CutBeforeMore", Di.substr(0, 2) + "a", TSourceEncoding::Gb18030},
        SampleCase{"CutSurrogateAtEnd", "a\xED\xA0", TSourceEncoding::Gb18030}),
    [](const auto& info) { return std::string(info.param.name); });

// The first MiB decides, and a character cut at its end counts as valid.
TEST(DetectFileSourceEncoding, LooksAtTheFirstMiBOnly) {
    TempDir dir;
    // The a bytes fill the sample but one, so Di's three bytes straddle its end: two fall inside
    // and one outside. The GBK chapter after them is never looked at.
    const std::string firstMiB = std::string(EncodingSampleSize - 1, 'a') + Di;
    WriteBytes(dir / "cut", firstMiB + GbChapter);
    // Here the GBK bytes sit at offset 1, inside the sample, so the many a bytes after them cannot
    // make it UTF-8.
    WriteBytes(dir / "gbk", "a"s + GbChapter + std::string(EncodingSampleSize, 'a'));
    const int cut = ::open((dir / "cut").c_str(), O_RDONLY);
    const int gbk = ::open((dir / "gbk").c_str(), O_RDONLY);
    EXPECT_EQ(DetectFileSourceEncoding(cut).Encoding, TSourceEncoding::Utf8);
    EXPECT_EQ(DetectFileSourceEncoding(gbk).Encoding, TSourceEncoding::Gb18030);
    // From a later position: the GBK bytes are then at the start.
    EXPECT_EQ(DetectFileSourceEncoding(cut, EncodingSampleSize).Encoding, TSourceEncoding::Gb18030);
    // The descriptor's own offset does not move.
    EXPECT_EQ(::lseek(cut, 0, SEEK_CUR), 0);
    ::close(cut);
    ::close(gbk);
}

// A marker given in UTF-8, a source encoding, and the bytes a line in that source must begin with
// to match it.
struct MarkerCase {
    const char* name;
    std::string marker;
    TSourceEncoding encoding;
    std::string bytes;
};

void PrintTo(const MarkerCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkerBytesTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerBytesTest, GivesTheBytesALineBeginsWith) {
    EXPECT_EQ(MarkerBytes(GetParam().marker, GetParam().encoding), GetParam().bytes);
}

// ASCII comes out unchanged in both encodings, and a UTF-8 character is re-encoded for GB18030. A
// marker that is not valid UTF-8 is kept byte for byte, and as a whole: in InvalidByteTakenAsGiven
// the Di after \xFF keeps its UTF-8 form even for a GB18030 source.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerBytesTest,
    ::testing::Values(MarkerCase{"AsciiInUtf8", "\\E", TSourceEncoding::Utf8, "\\E"},
                      MarkerCase{"AsciiInGb18030", "\\E", TSourceEncoding::Gb18030, "\\E"},
                      MarkerCase{"ChineseInUtf8", Di, TSourceEncoding::Utf8, Di},
                      MarkerCase{"ChineseInGb18030", Di, TSourceEncoding::Gb18030, GbDi},
                      MarkerCase{"MixedInGb18030", "## "s + Di, TSourceEncoding::Gb18030,
                                 "## "s + GbDi},
                      // A character outside GBK takes GB18030's four-byte form.
                      MarkerCase{"EmojiInGb18030", "\xF0\x9F\x98\x80", TSourceEncoding::Gb18030,
                                 "\x94\x39\xFC\x36"},
                      MarkerCase{"GbkBytesTakenAsGiven", GbDi, TSourceEncoding::Gb18030, GbDi},
                      MarkerCase{"GbkBytesInUtf8TakenAsGiven", GbDi, TSourceEncoding::Utf8, GbDi},
                      MarkerCase{"InvalidByteTakenAsGiven", "\xFF"s + Di, TSourceEncoding::Gb18030,
                                 "\xFF"s + Di}),
    [](const auto& info) { return std::string(info.param.name); });

// A marker's bytes and the reason, if any, MarkerFault should give for refusing it.
struct FaultCase {
    const char* name;
    std::string bytes;
    TMarkerFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkerFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MarkerFaultTest, TellsWhyNoLineCanBeginWithIt) {
    EXPECT_EQ(MarkerFault(GetParam().bytes), GetParam().fault);
}

// 299 bytes pass and 300 do not, so the limit lies between them. A carriage return is allowed,
// while a line feed, the end-of-text byte and NUL each have their own fault. The Nul case needs
// the s suffix so the string keeps the b after the NUL; a plain literal would stop at it.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerFaultTest,
    ::testing::Values(FaultCase{"Usual", "\\E", TMarkerFault::None},
                      FaultCase{"CarriageReturn", "a\r", TMarkerFault::None},
                      FaultCase{"Longest", std::string(299, 'x'), TMarkerFault::None},
                      FaultCase{"Empty", "", TMarkerFault::Empty},
                      FaultCase{"LineFeed", "a\nb", TMarkerFault::HoldsLineEnd},
                      FaultCase{"EndOfText", "\x1A", TMarkerFault::HoldsEndOfText},
                      FaultCase{"Nul", "a\0b"s, TMarkerFault::HoldsNul},
                      FaultCase{"TooLong", std::string(300, 'x'), TMarkerFault::TooLong}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A byte string, its encoding, and what CharacterLength reports for the first character. It
// returns the byte count when the character is whole, -1 when the bytes end before the character
// does, and 0 when they cannot begin one there.
struct CharacterCase {
    const char* name;
    std::string bytes;
    TSourceEncoding encoding;
    std::ptrdiff_t length;
};

void PrintTo(const CharacterCase& c, std::ostream* out) {
    *out << c.name;
}

class CharacterLengthTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterLengthTest, MeasuresTheCharacterAtTheStart) {
    const std::string& bytes = GetParam().bytes;
    // The size is passed with the pointer, so the zero bytes in the UTF-16 cases are part of what
    // is measured.
    EXPECT_EQ(CharacterLength(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                              GetParam().encoding),
              GetParam().length);
}

// Each encoding is tried with a whole, a cut and a bad character. The GB18030 four-byte form is
// judged byte by byte, so changing only its fourth byte gives 0, and \x80 cannot lead. In Big5,
// \x40 is accepted after \xA4 but \x80 is not. A UTF-16 pair takes four bytes. A high half
// followed by anything but a low half gives 0, and so does a low half alone. One lone byte counts
// as a cut unit. The s suffix keeps literals that hold a zero byte whole.
INSTANTIATE_TEST_SUITE_P(
    Characters, CharacterLengthTest,
    ::testing::Values(
        CharacterCase{"Utf8Ascii", "ab", TSourceEncoding::Utf8, 1},
        CharacterCase{"Utf8Di", Di, TSourceEncoding::Utf8, 3},
        CharacterCase{"Utf8Cut", Di.substr(0, 2), TSourceEncoding::Utf8, -1},
        CharacterCase{"Utf8Stray", "\x80"s, TSourceEncoding::Utf8, 0},
        CharacterCase{"GbAscii", "a", TSourceEncoding::Gb18030, 1},
        CharacterCase{"GbTwoBytes", GbDi, TSourceEncoding::Gb18030, 2},
        CharacterCase{"GbFourBytes", "\x81\x30\x81\x30", TSourceEncoding::Gb18030, 4},
        CharacterCase{"GbFourBytesCut", "\x81\x30\x81", TSourceEncoding::Gb18030, -1},
        CharacterCase{"GbLeadCut", "\xB5", TSourceEncoding::Gb18030, -1},
        CharacterCase{"GbBadSecond", "\xB5\x20", TSourceEncoding::Gb18030, 0},
        CharacterCase{"GbBadFourth", "\x81\x30\x81\x20", TSourceEncoding::Gb18030, 0},
        CharacterCase{"GbLead80", "\x80\x40", TSourceEncoding::Gb18030, 0},
        CharacterCase{"Big5Di", "\xB2\xC4", TSourceEncoding::Big5, 2},
        CharacterCase{"Big5LowTrail", "\xA4\x40", TSourceEncoding::Big5, 2},
        CharacterCase{"Big5BadTrail", "\xA4\x80", TSourceEncoding::Big5, 0},
        CharacterCase{"Big5Cut", "\xA4", TSourceEncoding::Big5, -1},
        CharacterCase{"Utf16LeDi", "\x2C\x7B"s, TSourceEncoding::Utf16Le, 2},
        CharacterCase{"Utf16BeDi", "\x7B\x2C"s, TSourceEncoding::Utf16Be, 2},
        CharacterCase{"Utf16LePair", "\x3D\xD8\x00\xDE"s, TSourceEncoding::Utf16Le, 4},
        CharacterCase{"Utf16BePair", "\xD8\x3D\xDE\x00"s, TSourceEncoding::Utf16Be, 4},
        CharacterCase{"Utf16PairCut", "\x3D\xD8"s, TSourceEncoding::Utf16Le, -1},
        CharacterCase{"Utf16LoneHigh", "\x3D\xD8\x41\x00"s, TSourceEncoding::Utf16Le, 0},
        CharacterCase{"Utf16LoneLow", "\x00\xDE"s, TSourceEncoding::Utf16Le, 0},
        CharacterCase{"Utf16HalfUnit", "\x41"s, TSourceEncoding::Utf16Le, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A named encoding counts its own byte order mark, and only its own.
TEST(NamedEncodingDetection, CountsTheNamedEncodingsMark) {
    // Whatever the start holds, the named encoding and the Named reason come back, and only the
    // count of mark bytes varies. That count is the mark's length only when the start holds that
    // encoding's own complete mark. The other UTF-16 order's mark, a UTF-8 mark cut to two bytes,
    // UTF-8 mark bytes under GB18030 and an empty start each give 0.
    struct {
        TSourceEncoding named;
        std::string start;
        std::size_t markBytes;
    } const cases[] = {
        {TSourceEncoding::Utf16Le, "\xFF\xFE\x2C\x7B"s, 2},
        {TSourceEncoding::Utf16Be, "\xFF\xFE\x2C\x7B"s, 0}, // the other byte order's mark
        {TSourceEncoding::Utf16Be, "\xFE\xFF"s, 2},
        {TSourceEncoding::Utf8, "\xEF\xBB\xBF" + Di, 3},
        {TSourceEncoding::Utf8, "\xEF\xBB"s, 0},        // a mark cut short
        {TSourceEncoding::Gb18030, "\xEF\xBB\xBF"s, 0}, // GB18030 has no mark
        {TSourceEncoding::Big5, ""s, 0},
    };
    for (const auto& c : cases) {
        const TEncodingDetection detection = NamedEncodingDetection(c.named, c.start);
        EXPECT_EQ(detection.Encoding, c.named);
        EXPECT_EQ(detection.Reason, TEncodingReason::Named);
        // The enum is cast so a failure message shows which named encoding failed.
        EXPECT_EQ(detection.ByteOrderMarkBytes, c.markBytes) << static_cast<int>(c.named);
    }
}
