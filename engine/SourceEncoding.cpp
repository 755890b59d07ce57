#include "engine/SourceEncoding.h"

#include "engine/CharsetConverter.h"
#include "engine/DivideFile.h" // MaxMarkerLength
#include "engine/PosixIO.h"

#include <array>
#include <cstdint>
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

TSourceEncoding DetectEncoding(std::string_view sample) {
    const TUtf8Prefix prefix = ValidUtf8Prefix(sample);
    return prefix.Length == sample.size() || prefix.CutAtEnd ? TSourceEncoding::Utf8
                                                             : TSourceEncoding::Gb18030;
}

TSourceEncoding DetectFileEncoding(int fd, off_t position) {
    std::unique_ptr<char[]> sample(new char[EncodingSampleSize]);
    const ssize_t got = ReadAt(fd, sample.get(), EncodingSampleSize, position);
    return DetectEncoding({sample.get(), got > 0 ? static_cast<std::size_t>(got) : 0});
}

std::optional<std::string> EncodeUtf8Text(std::string_view utf8, TSourceEncoding encoding) {
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    if (encoding == TSourceEncoding::Utf8)
        return std::string(utf8);
    return ConvertWholeText(utf8, "GB18030", "UTF-8");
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

} // namespace tarnu
