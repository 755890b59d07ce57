#include "engine/SourceEncoding.h"

#include "engine/CharsetConverter.h"
#include "engine/CharsetDetector.h"
#include "engine/PosixIO.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace tarnu {

namespace {

// What a lead byte says of the sequence it begins: its length (0 for a byte
// that begins none), and the bounds of its second byte, which rule out
// overlong forms, surrogates and values past U+10FFFF.
struct TLeadByte {
    std::uint8_t Length = 0;
    std::uint8_t SecondLow = 0x80;
    std::uint8_t SecondHigh = 0xBF;
};

// The well-formed sequences of more than one byte, as the Unicode Standard's
// table 3-7 lists them: lead bytes, length, bounds of the second byte.
struct TWellFormedRow {
    std::uint8_t FirstLead, LastLead;
    TLeadByte Lead;
};
constexpr TWellFormedRow WellFormed[] = {
    {0xC2, 0xDF, {2, 0x80, 0xBF}}, {0xE0, 0xE0, {3, 0xA0, 0xBF}}, {0xE1, 0xEC, {3, 0x80, 0xBF}},
    {0xED, 0xED, {3, 0x80, 0x9F}}, {0xEE, 0xEF, {3, 0x80, 0xBF}}, {0xF0, 0xF0, {4, 0x90, 0xBF}},
    {0xF1, 0xF3, {4, 0x80, 0xBF}}, {0xF4, 0xF4, {4, 0x80, 0x8F}},
};

constexpr std::array<TLeadByte, 256> LeadBytes = [] {
    std::array<TLeadByte, 256> leads{};
    for (std::size_t ascii = 0; ascii < 0x80; ++ascii)
        leads[ascii].Length = 1;
    for (const TWellFormedRow& row : WellFormed)
        for (std::size_t lead = row.FirstLead; lead <= row.LastLead; ++lead)
            leads[lead] = row.Lead;
    return leads;
}();

} // namespace

std::ptrdiff_t Utf8SequenceLength(const unsigned char* bytes, std::size_t available) {
    const TLeadByte lead = LeadBytes[bytes[0]];
    for (std::size_t i = 1; i < lead.Length; ++i) {
        if (i == available)
            return -1;
        const bool inBounds = i == 1 ? bytes[i] >= lead.SecondLow && bytes[i] <= lead.SecondHigh
                                     : bytes[i] >= 0x80 && bytes[i] <= 0xBF;
        if (!inBounds)
            return 0;
    }
    return lead.Length;
}

std::size_t CodeUnitBytes(TSourceEncoding encoding) {
    return encoding == TSourceEncoding::Utf16Le || encoding == TSourceEncoding::Utf16Be ? 2 : 1;
}

const char* IconvName(TSourceEncoding encoding) {
    switch (encoding) {
    case TSourceEncoding::Utf8:
        return "UTF-8";
    case TSourceEncoding::Gb18030:
        return "GB18030";
    case TSourceEncoding::Big5:
        return "BIG5-HKSCS";
    case TSourceEncoding::Utf16Le:
        return "UTF-16LE";
    case TSourceEncoding::Utf16Be:
        return "UTF-16BE";
    }
    return "UTF-8";
}

namespace {

bool Between(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// One, two or four bytes: 81–FE with 40–7E or 80–FE, or 81–FE 30–39 81–FE 30–39.
std::ptrdiff_t Gb18030Length(const unsigned char* bytes, std::size_t available) {
    if (bytes[0] < 0x80)
        return 1;
    if (!Between(bytes[0], 0x81, 0xFE))
        return 0;
    if (available < 2)
        return -1;
    if (Between(bytes[1], 0x40, 0x7E) || Between(bytes[1], 0x80, 0xFE))
        return 2;
    if (!Between(bytes[1], 0x30, 0x39))
        return 0;
    if (available < 3)
        return -1;
    if (!Between(bytes[2], 0x81, 0xFE))
        return 0;
    if (available < 4)
        return -1;
    return Between(bytes[3], 0x30, 0x39) ? 4 : 0;
}

// One byte, or a lead 81–FE (HKSCS uses leads from 0x87, and 0x81–0x86 in
// its extensions) with a trail 40–7E or A1–FE.
std::ptrdiff_t Big5Length(const unsigned char* bytes, std::size_t available) {
    if (bytes[0] < 0x80)
        return 1;
    if (!Between(bytes[0], 0x81, 0xFE))
        return 0;
    if (available < 2)
        return -1;
    return Between(bytes[1], 0x40, 0x7E) || Between(bytes[1], 0xA1, 0xFE) ? 2 : 0;
}

// One code unit, or a high surrogate followed by a low one; a lone
// surrogate begins no character.
std::ptrdiff_t Utf16Length(const unsigned char* bytes, std::size_t available, bool bigEndian) {
    const auto unit = [&](std::size_t at) {
        return bigEndian ? bytes[at] << 8 | bytes[at + 1] : bytes[at + 1] << 8 | bytes[at];
    };
    if (available < 2)
        return -1;
    const unsigned first = unit(0);
    if (first < 0xD800 || first > 0xDFFF)
        return 2;
    if (first >= 0xDC00)
        return 0;
    if (available < 4)
        return -1;
    const unsigned second = unit(2);
    return second >= 0xDC00 && second <= 0xDFFF ? 4 : 0;
}

} // namespace

std::ptrdiff_t CharacterLength(const unsigned char* bytes, std::size_t available,
                               TSourceEncoding encoding) {
    switch (encoding) {
    case TSourceEncoding::Utf8:
        return Utf8SequenceLength(bytes, available);
    case TSourceEncoding::Gb18030:
        return Gb18030Length(bytes, available);
    case TSourceEncoding::Big5:
        return Big5Length(bytes, available);
    case TSourceEncoding::Utf16Le:
        return Utf16Length(bytes, available, false);
    case TSourceEncoding::Utf16Be:
        return Utf16Length(bytes, available, true);
    }
    return 0;
}

TUtf8Prefix ValidUtf8Prefix(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::ptrdiff_t length = Utf8SequenceLength(data + i, bytes.size() - i);
        if (length <= 0)
            return {i, length < 0};
        i += static_cast<std::size_t>(length);
    }
    return {i, false};
}

bool IsValidUtf8(std::string_view bytes) {
    return ValidUtf8Prefix(bytes).Length == bytes.size();
}

std::string_view ByteOrderMark(TSourceEncoding encoding) {
    switch (encoding) {
    case TSourceEncoding::Utf8:
        return "\xEF\xBB\xBF";
    case TSourceEncoding::Utf16Le:
        return "\xFF\xFE";
    case TSourceEncoding::Utf16Be:
        return "\xFE\xFF";
    case TSourceEncoding::Gb18030:
    case TSourceEncoding::Big5:
        break;
    }
    return {};
}

namespace {

// Whether the sample is UTF-16 in the byte order without a mark: it holds
// line ends (U+000A), every 0A 00 (or 00 0A) pair stands at an even offset,
// and it decodes, a character cut at its end (or an odd last byte) aside.
bool LooksLikeUtf16(std::string_view sample, TSourceEncoding encoding) {
    // A UTF-16 line end holds a 0 byte: most samples have none, and are
    // no UTF-16 at once.
    if (std::memchr(sample.data(), 0, sample.size()) == nullptr)
        return false;
    const bool bigEndian = encoding == TSourceEncoding::Utf16Be;
    const char first = bigEndian ? '\0' : '\n';
    const char second = bigEndian ? '\n' : '\0';
    std::size_t aligned = 0;
    for (std::size_t at = 0; at + 1 < sample.size(); ++at) {
        if (sample[at] != first || sample[at + 1] != second)
            continue;
        if (at % 2 != 0)
            return false;
        ++aligned;
    }
    if (aligned == 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    const std::size_t whole = sample.size() & ~std::size_t{1};
    for (std::size_t at = 0; at < whole;) {
        const std::ptrdiff_t length = CharacterLength(bytes + at, whole - at, encoding);
        if (length < 0)
            break; // a surrogate pair cut at the sample's end
        if (length == 0)
            return false;
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// The bytes uchardet is given: it takes about a millisecond for each KiB,
// and named every Big5 and GB18030 text tried right from 4 KiB on.
constexpr std::size_t DetectorSampleBytes = 4 * 1024;

// Big5 when uchardet names it, GB18030 for anything else it says. It looks
// at the sample from the line where its first byte beyond ASCII stands.
TEncodingDetection DetectChineseCharset(std::string_view sample) {
    const std::size_t wide =
        std::min(sample.size(),
                 static_cast<std::size_t>(
                     std::find_if(sample.begin(), sample.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                     sample.begin()));
    const std::size_t lineStart = sample.rfind('\n', wide);
    const std::size_t from = lineStart == std::string_view::npos || wide == 0 ? 0 : lineStart + 1;
    const std::string name = DetectorCharsetName(sample.substr(from, DetectorSampleBytes));
    if (name.starts_with("BIG5"))
        return {TSourceEncoding::Big5, TEncodingReason::Detector, 0};
    if (name == "GB18030" || name == "GBK" || name == "GB2312" || name == "HZ-GB-2312")
        return {TSourceEncoding::Gb18030, TEncodingReason::Detector, 0};
    return {TSourceEncoding::Gb18030, TEncodingReason::Doubt, 0};
}

} // namespace

TEncodingDetection DetectSourceEncoding(std::string_view sample) {
    // UTF-32 LE's mark begins with UTF-16 LE's: it is looked for first.
    if (sample.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        sample.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return {TSourceEncoding::Utf8, TEncodingReason::Utf32, 4};
    for (const TSourceEncoding marked :
         {TSourceEncoding::Utf8, TSourceEncoding::Utf16Le, TSourceEncoding::Utf16Be})
        if (sample.starts_with(ByteOrderMark(marked)))
            return {marked, TEncodingReason::ByteOrderMark, ByteOrderMark(marked).size()};
    const TUtf8Prefix prefix = ValidUtf8Prefix(sample);
    if (prefix.Length == sample.size() || prefix.CutAtEnd)
        return {TSourceEncoding::Utf8, TEncodingReason::ValidUtf8, 0};
    for (const TSourceEncoding wide : {TSourceEncoding::Utf16Le, TSourceEncoding::Utf16Be})
        if (LooksLikeUtf16(sample, wide))
            return {wide, TEncodingReason::Utf16LineEnds, 0};
    return DetectChineseCharset(sample);
}

TSourceEncoding DetectEncoding(std::string_view sample) {
    return DetectSourceEncoding(sample).Encoding;
}

TEncodingDetection NamedEncodingDetection(TSourceEncoding encoding, std::string_view start) {
    const std::string_view mark = ByteOrderMark(encoding);
    const bool marked = !mark.empty() && start.starts_with(mark);
    return {encoding, TEncodingReason::Named, marked ? mark.size() : 0};
}

TEncodingDetection DetectFileSourceEncoding(int fd, off_t position) {
    std::unique_ptr<char[]> sample(new char[EncodingSampleSize]);
    const ssize_t got = ReadAt(fd, sample.get(), EncodingSampleSize, position);
    return DetectSourceEncoding({sample.get(), got > 0 ? static_cast<std::size_t>(got) : 0});
}

std::optional<TSourceEncoding> SourceEncodingNamed(std::string_view name) {
    struct TAlias {
        std::string_view Name;
        TSourceEncoding Encoding;
    };
    static constexpr TAlias Aliases[] = {
        {"UTF-8", TSourceEncoding::Utf8},       {"UTF8", TSourceEncoding::Utf8},
        {"GB18030", TSourceEncoding::Gb18030},  {"GBK", TSourceEncoding::Gb18030},
        {"GB2312", TSourceEncoding::Gb18030},   {"CP936", TSourceEncoding::Gb18030},
        {"EUC-CN", TSourceEncoding::Gb18030},   {"BIG5", TSourceEncoding::Big5},
        {"BIG-5", TSourceEncoding::Big5},       {"BIG5-HKSCS", TSourceEncoding::Big5},
        {"BIG5HKSCS", TSourceEncoding::Big5},   {"CP950", TSourceEncoding::Big5},
        {"UTF-16LE", TSourceEncoding::Utf16Le}, {"UTF16LE", TSourceEncoding::Utf16Le},
        {"UTF-16BE", TSourceEncoding::Utf16Be}, {"UTF16BE", TSourceEncoding::Utf16Be},
        {"UTF-16", TSourceEncoding::Utf16Be},   {"UTF16", TSourceEncoding::Utf16Be},
    };
    for (const TAlias& alias : Aliases)
        if (name.size() == alias.Name.size() &&
            std::equal(name.begin(), name.end(), alias.Name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            }))
            return alias.Encoding;
    return std::nullopt;
}

std::optional<std::string> EncodeUtf8Text(std::string_view utf8, TSourceEncoding encoding) {
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    if (encoding == TSourceEncoding::Utf8)
        return std::string(utf8);
    return ConvertWholeText(utf8, IconvName(encoding), "UTF-8");
}

std::string MarkerBytes(std::string_view marker, TSourceEncoding encoding) {
    if (std::optional<std::string> encoded = EncodeUtf8Text(marker, encoding))
        return *std::move(encoded);
    return std::string(marker);
}

TMarkerFault MarkerFault(std::string_view markerBytes) {
    if (markerBytes.empty())
        return TMarkerFault::Empty;
    if (markerBytes.find('\n') != std::string_view::npos)
        return TMarkerFault::HoldsLineEnd;
    if (markerBytes.find('\x1A') != std::string_view::npos)
        return TMarkerFault::HoldsEndOfText;
    if (markerBytes.find('\0') != std::string_view::npos)
        return TMarkerFault::HoldsNul;
    if (markerBytes.size() > MaxMarkerLength)
        return TMarkerFault::TooLong;
    return TMarkerFault::None;
}

TMarkerFault MarkerFault(std::string_view markerBytes, TSourceEncoding encoding) {
    if (CodeUnitBytes(encoding) == 1)
        return MarkerFault(markerBytes);
    if (markerBytes.empty())
        return TMarkerFault::Empty;
    const bool bigEndian = encoding == TSourceEncoding::Utf16Be;
    TMarkerFault fault = TMarkerFault::None;
    for (std::size_t at = 0; at + 1 < markerBytes.size() && fault == TMarkerFault::None; at += 2) {
        const auto high = static_cast<unsigned char>(markerBytes[at + (bigEndian ? 0 : 1)]);
        const auto low = static_cast<unsigned char>(markerBytes[at + (bigEndian ? 1 : 0)]);
        const unsigned unit = high << 8 | low;
        fault = unit == '\n'   ? TMarkerFault::HoldsLineEnd
                : unit == 0x1A ? TMarkerFault::HoldsEndOfText
                : unit == 0    ? TMarkerFault::HoldsNul
                               : TMarkerFault::None;
    }
    if (fault == TMarkerFault::None && markerBytes.size() > MaxMarkerLength)
        return TMarkerFault::TooLong;
    return fault;
}

} // namespace tarnu
