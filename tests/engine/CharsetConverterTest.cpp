// Converting a whole text between charsets, all of it or nothing.

#include "engine/CharsetConverter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

using namespace tarnu;

namespace {

// One row of the table: a null converted value means the conversion must yield nothing at all, not
// the part of the text before the bad bytes.
struct ConversionCase {
    const char* name;
    std::string text;
    // The target charset comes before the source, in the order ConvertWholeText and
    // TCharsetConverter take them.
    const char* to;
    const char* from;
    std::optional<std::string> converted;
};

// GoogleTest prints a parameter with this; only the case name is printed, never the text's bytes.
void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.name;
}

class ConvertWholeTextTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertWholeTextTest, ConvertsAllOrNothing) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(ConvertWholeText(c.text, c.to, c.from), c.converted);
}

// The lambda names each instance after its case, so a failure reads as
// Texts/ConvertWholeTextTest.ConvertsAllOrNothing/InvalidUtf8.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertWholeTextTest,
    ::testing::Values(
        ConversionCase{"Empty", "", "UTF-8", "GB18030", ""},
        ConversionCase{"Gb18030ToUtf8", "\xB5\xDA\xD2\xBB\xD5\xC2", "UTF-8", "GB18030",
                       "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0"},
        ConversionCase{"Utf8ToGb18030", "\xE7\xAC\xAC 1", "GB18030", "UTF-8", "\xB5\xDA 1"},
        ConversionCase{"FourByteGb18030", "\xF0\x9F\x98\x80", "GB18030", "UTF-8",
                       "\x94\x39\xFC\x36"},
        ConversionCase{"CharacterCutAtEnd", "a\xB5", "UTF-8", "GB18030", std::nullopt},
        ConversionCase{"ByteOfNoCharacter",
                       "a\xFF"
                       "b",
                       "UTF-8", "GB18030", std::nullopt},
        ConversionCase{"InvalidUtf8", "a\xC0\x80", "GB18030", "UTF-8", std::nullopt},
        ConversionCase{"UnknownCharset", "a", "UTF-8", "NO-SUCH-CHARSET", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharsetConverter, AMovedConverterConvertsAndTheOtherIsClosed) {
    // Converts from GB18030 to UTF-8, since the target is named first.
    TCharsetConverter source("UTF-8", "GB18030");
    TCharsetConverter moved(std::move(source));
    EXPECT_FALSE(source.IsOpen()); // what a move leaves behind
    ASSERT_TRUE(moved.IsOpen());
    char text[] = "\xB5\xDA";
    char* in = text;
    std::size_t inLeft = 2;
    char converted[8] = {};
    char* out = converted;
    std::size_t outLeft = sizeof converted;
    // Convert moves out past what it wrote, so the string built from converted up to out holds
    // just the three converted bytes.
    ASSERT_NE(moved.Convert(&in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
    EXPECT_EQ(std::string(converted, out), "\xE7\xAC\xAC");
}

// A conversion iconv does not know says why, so that a division can refuse
// instead of working on undecoded bytes.
TEST(CharsetConverter, UnknownConversionTellsWhy) {
    const TCharsetConverter unknown("UTF-8", "NO-SUCH-CHARSET");
    EXPECT_FALSE(unknown.IsOpen());
    // The error from opening is kept and can be read back later.
    EXPECT_EQ(unknown.OpenError(), EINVAL);
    EXPECT_EQ(ConversionError("NO-SUCH-CHARSET", "UTF-8"), EINVAL);
    // ConversionError tells the same reason from the two names, in (to, from) order, and gives 0
    // for a conversion that opens.
    EXPECT_EQ(ConversionError("UTF-8", "GB18030"), 0);
    EXPECT_EQ(TCharsetConverter("UTF-8", "GB18030").OpenError(), 0);
    // A converter made without charsets reports no error.
    EXPECT_EQ(TCharsetConverter().OpenError(), 0);
}

} // namespace
