#include "engine/TextModel.h"

#include "engine/PosixIO.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <sys/stat.h>

namespace tarnu {

namespace {

constexpr unsigned LF = 0x0A;
constexpr unsigned CR = 0x0D;
constexpr unsigned NUL = 0x00;
constexpr unsigned EndOfText = 0x1A;
constexpr char16_t Replacement = 0xFFFD;
constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

// UTF-16 in the order of the host's char16_t.
const char* HostUtf16() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

const unsigned char* Bytes(const char* bytes) {
    return reinterpret_cast<const unsigned char*>(bytes);
}

// The UTF-16 units a whole character of the encoding decodes to, by its
// length: two beyond the BMP. Big5-HKSCS has a few characters that decode
// to two code points; Decode finds them when the count comes out otherwise.
std::size_t UnitsOf(const unsigned char* bytes, std::ptrdiff_t length, TSourceEncoding encoding) {
    if (length < 4)
        return 1;
    // GB18030's four-byte forms reach beyond the BMP from 0x90308130 on.
    return encoding == TSourceEncoding::Gb18030 && bytes[0] < 0x90 ? 1 : 2;
}

} // namespace

TTextModel::TTextModel(int descriptor, TSourceEncoding encoding)
    : descriptor_(descriptor), encoding_(encoding),
      unit_(static_cast<std::int64_t>(CodeUnitBytes(encoding))), decoder_(encoding) {}

std::int64_t TTextModel::Size() const {
    struct stat status {};
    return ::fstat(descriptor_, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : 0;
}

std::string TTextModel::Read(std::int64_t offset, std::int64_t length) const {
    if (offset < 0 || length <= 0)
        return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    const ssize_t got = ReadAt(descriptor_, bytes.data(), bytes.size(), offset);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0); // what cannot be read is not there
    return bytes;
}

std::string TTextModel::EndOfTextUnit() const {
    if (unit_ == 1)
        return {static_cast<char>(EndOfText)};
    std::string unit(2, '\0');
    unit[encoding_ == TSourceEncoding::Utf16Le ? 0 : 1] = static_cast<char>(EndOfText);
    return unit;
}

unsigned TTextModel::UnitAt(const char* bytes) const {
    const unsigned char* at = Bytes(bytes);
    switch (encoding_) {
    case TSourceEncoding::Utf16Le:
        return at[0] | at[1] << 8;
    case TSourceEncoding::Utf16Be:
        return at[0] << 8 | at[1];
    default:
        return at[0];
    }
}

std::size_t TTextModel::FindUnit(const char* bytes, std::size_t at, std::size_t size,
                                 unsigned value) const {
    if (unit_ == 1) {
        if (at >= size)
            return size;
        const void* found = std::memchr(bytes + at, static_cast<int>(value), size - at);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : size;
    }
    for (std::size_t p = at; p + 2 <= size; p += 2)
        if (UnitAt(bytes + p) == value)
            return p;
    return size;
}

std::size_t TTextModel::FindUnitBackward(const char* bytes, std::size_t end, unsigned value) const {
    if (unit_ == 1) {
        const void* found = ::memrchr(bytes, static_cast<int>(value), end);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : NotFound;
    }
    for (std::size_t p = end - end % 2; p >= 2; p -= 2)
        if (UnitAt(bytes + p - 2) == value)
            return p - 2;
    return NotFound;
}

std::size_t TTextModel::TextLength(const char* bytes, std::size_t size, bool& stop) const {
    const auto unit = static_cast<std::size_t>(unit_);
    for (std::size_t p = 0; p + unit <= size; p += unit) {
        const unsigned value = UnitAt(bytes + p);
        if (value != LF && value != NUL && value != EndOfText)
            continue;
        stop = true;
        return value == LF && p >= unit && UnitAt(bytes + p - unit) == CR ? p - unit : p;
    }
    stop = false;
    return size;
}

bool TTextModel::IsLineStart(std::int64_t offset) const {
    if (offset <= 0)
        return true;
    if (offset % unit_ != 0)
        return false;
    const std::string before = Read(offset - unit_, unit_);
    return static_cast<std::int64_t>(before.size()) == unit_ && UnitAt(before.data()) == LF;
}

std::int64_t TTextModel::LineEndLengthBefore(std::int64_t lineStart) const {
    if (lineStart <= 0 || lineStart % unit_ != 0)
        return 0;
    const std::int64_t from = std::max<std::int64_t>(lineStart - 2 * unit_, 0);
    const std::string before = Read(from, lineStart - from);
    const auto size = static_cast<std::int64_t>(before.size());
    if (size != lineStart - from || UnitAt(before.data() + size - unit_) != LF)
        return 0;
    return size == 2 * unit_ && UnitAt(before.data()) == CR ? 2 * unit_ : unit_;
}

std::int64_t TTextModel::LineStartWithin(std::int64_t offset, std::int64_t reach) const {
    offset = AlignDown(offset);
    const std::int64_t from = std::max<std::int64_t>(AlignDown(offset - reach), 0);
    const std::string before = Read(from, offset - from);
    const std::size_t lf = FindUnitBackward(before.data(), before.size(), LF);
    if (lf != NotFound)
        return from + static_cast<std::int64_t>(lf) + unit_;
    return from == 0 ? 0 : -1;
}

TTextLineEnd TTextModel::LineEndWithin(std::int64_t offset, std::int64_t reach) const {
    offset = AlignDown(offset);
    reach = std::max(AlignDown(reach), unit_);
    // One unit more, to see the LF of a CR LF whose CR is the last unit in reach.
    const std::string ahead = Read(offset, reach + unit_);
    const auto size = static_cast<std::int64_t>(ahead.size());
    const auto lf = static_cast<std::int64_t>(FindUnit(ahead.data(), 0, ahead.size(), LF));
    if (lf < size) {
        const bool crLf = lf >= unit_ && UnitAt(ahead.data() + lf - unit_) == CR;
        if (lf < reach || crLf)
            return {offset + lf - (crLf ? unit_ : 0), offset + lf + unit_};
    }
    if (size <= reach)
        return {offset + size, -1}; // the file ends on this line
    return {};
}

TTextLineEnd TTextModel::LineEndOf(std::int64_t offset) const {
    // Reads twice as far each time: a line costs at most three reads of itself.
    for (std::int64_t reach = 64 * 1024;; reach *= 2) {
        const TTextLineEnd end = LineEndWithin(offset, reach);
        if (end.End >= 0)
            return end;
    }
}

TTextLineHead TTextModel::LineHead(std::int64_t lineStart, std::size_t headBytes) const {
    // Two units more tell a text of exactly headBytes from a longer one, CR LF and all.
    const std::int64_t wanted = static_cast<std::int64_t>(headBytes) + 2 * unit_;
    std::string bytes = Read(lineStart, wanted);
    bool stop = false;
    const std::size_t text = TextLength(bytes.data(), bytes.size(), stop);
    if (!stop && static_cast<std::int64_t>(bytes.size()) == wanted) {
        bytes.resize(headBytes);
        return {std::move(bytes), true};
    }
    // A text that the file ends keeps a CR at its end, as the division does.
    bytes.resize(std::min(text, headBytes));
    return {std::move(bytes), text > headBytes};
}

void TTextModel::ForEachLineText(std::int64_t from, std::int64_t to,
                                 const std::function<void(std::string_view)>& take) const {
    from = std::max<std::int64_t>(AlignDown(from), 0);
    const std::string bytes = Read(from, AlignDown(to) - from);
    const auto unit = static_cast<std::size_t>(unit_);
    std::size_t at = 0;
    if (!IsLineStart(from)) {
        const std::size_t lf = FindUnit(bytes.data(), 0, bytes.size(), LF);
        if (lf == bytes.size())
            return; // no line starts there
        at = lf + unit;
    }
    for (std::size_t lf = FindUnit(bytes.data(), at, bytes.size(), LF); lf < bytes.size();
         lf = FindUnit(bytes.data(), at, bytes.size(), LF)) {
        bool stop = false;
        const std::size_t text = TextLength(bytes.data() + at, lf + unit - at, stop);
        take(std::string_view(bytes).substr(at, text));
        at = lf + unit;
    }
}

bool TTextModel::NulEarlierInLine(std::int64_t offset, std::int64_t reach) const {
    offset = AlignDown(offset);
    const std::int64_t from = std::max<std::int64_t>(AlignDown(offset - reach), 0);
    const std::string before = Read(from, offset - from);
    const std::size_t lf = FindUnitBackward(before.data(), before.size(), LF);
    const std::size_t lineStart = lf == NotFound ? 0 : lf + static_cast<std::size_t>(unit_);
    return FindUnit(before.data(), lineStart, before.size(), NUL) < before.size();
}

std::int64_t TTextModel::CharacterBoundaryBefore(std::int64_t offset, std::int64_t floor) const {
    if (offset <= floor)
        return floor;
    switch (encoding_) {
    case TSourceEncoding::Utf8: {
        // A character starts at every byte that is not a continuation byte.
        const std::int64_t from = std::max(offset - 3, floor);
        const std::string before = Read(from, offset - from + 1);
        std::int64_t boundary = offset;
        while (boundary > from && boundary - from < static_cast<std::int64_t>(before.size()) &&
               (Bytes(before.data())[boundary - from] & 0xC0) == 0x80)
            --boundary;
        return boundary;
    }
    case TSourceEncoding::Utf16Le:
    case TSourceEncoding::Utf16Be: {
        // Every unit starts a character but the low half of a surrogate pair.
        const std::int64_t boundary = std::max(AlignDown(offset), floor);
        if (boundary - 2 < floor)
            return boundary;
        const std::string pair = Read(boundary - 2, 4);
        const bool inPair = pair.size() == 4 && IsHighSurrogate(UnitAt(pair.data())) &&
                            IsLowSurrogate(UnitAt(pair.data() + 2));
        return inPair ? boundary - 2 : boundary;
    }
    case TSourceEncoding::Gb18030:
    case TSourceEncoding::Big5:
        break;
    }
    // A byte below 0x80 is a character or the last byte of one, except a
    // digit, which may be the second of a GB18030 four-byte form: characters
    // are counted from after the last such byte.
    constexpr std::int64_t Reach = 64 * 1024;
    const std::int64_t from = std::max(offset - Reach, floor);
    const std::string bytes = Read(from, offset - from + 3);
    const unsigned char* data = Bytes(bytes.data());
    const auto size = static_cast<std::int64_t>(bytes.size());
    const bool gb18030 = encoding_ == TSourceEncoding::Gb18030;
    std::int64_t at = 0;
    for (std::int64_t i = std::min(offset - from, size); i > 0; --i) {
        const unsigned char byte = data[i - 1];
        if (byte < 0x80 && !(gb18030 && byte >= '0' && byte <= '9')) {
            at = i;
            break;
        }
    }
    for (;;) {
        const std::ptrdiff_t length =
            at < size ? CharacterLength(data + at, static_cast<std::size_t>(size - at), encoding_)
                      : 1;
        const std::int64_t step = length > 0 ? length : 1;
        if (from + at + step > offset)
            return from + at;
        at += step;
    }
}

TUtf16Decoder::TUtf16Decoder(TSourceEncoding encoding)
    : encoding_(encoding), converter_(HostUtf16(), IconvName(encoding)) {}

std::ptrdiff_t TUtf16Decoder::DecodeCharacters(const char* bytes, std::size_t size,
                                               std::u16string& text) const {
    if (!converter_.IsOpen())
        return -1;
    const std::size_t before = text.size();
    // No encoding gives more UTF-16 units than it takes bytes.
    text.resize(before + size);
    char* in = const_cast<char*>(bytes); // iconv does not write through it
    std::size_t inLeft = size;
    char* out = reinterpret_cast<char*>(text.data() + before);
    std::size_t outLeft = size * sizeof(char16_t);
    converter_.Convert(nullptr, nullptr, nullptr, nullptr); // no state from an earlier text
    const bool whole =
        converter_.Convert(&in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0;
    const std::size_t units = (size * sizeof(char16_t) - outLeft) / sizeof(char16_t);
    text.resize(whole ? before + units : before);
    return whole ? static_cast<std::ptrdiff_t>(units) : -1;
}

TDecodedText TUtf16Decoder::Decode(std::string_view bytes, bool endsLine) const {
    TDecodedText decoded;
    const unsigned char* data = Bytes(bytes.data());
    const std::size_t size = bytes.size();
    const std::size_t unit = CodeUnitBytes(encoding_);
    std::u16string& text = decoded.Text;
    std::vector<std::int32_t>& offsets = decoded.Offsets;
    text.reserve(size);
    offsets.reserve(size + 1);
    const auto standsForItself = [&](std::size_t at, std::size_t length) {
        for (std::size_t i = 0; i < length; i += unit) {
            text.push_back(Replacement);
            offsets.push_back(static_cast<std::int32_t>(at + i));
        }
    };

    std::vector<std::size_t> starts; // of the characters of a stretch
    std::size_t taken = 0;
    while (taken < size) {
        // A stretch of whole characters, decoded at once; one at a time
        // when a character in it decodes otherwise than its length says.
        starts.clear();
        std::size_t units = 0;
        std::size_t stretchEnd = taken;
        std::ptrdiff_t length = 0;
        while (stretchEnd < size &&
               (length = CharacterLength(data + stretchEnd, size - stretchEnd, encoding_)) > 0) {
            starts.push_back(stretchEnd);
            units += UnitsOf(data + stretchEnd, length, encoding_);
            stretchEnd += static_cast<std::size_t>(length);
        }
        if (stretchEnd > taken) {
            const std::size_t before = text.size();
            if (DecodeCharacters(bytes.data() + taken, stretchEnd - taken, text) ==
                static_cast<std::ptrdiff_t>(units)) {
                for (std::size_t i = 0; i < starts.size(); ++i) {
                    const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : stretchEnd;
                    const std::size_t count = UnitsOf(
                        data + starts[i], static_cast<std::ptrdiff_t>(next - starts[i]), encoding_);
                    offsets.insert(offsets.end(), count, static_cast<std::int32_t>(starts[i]));
                }
            } else {
                text.resize(before);
                for (std::size_t i = 0; i < starts.size(); ++i) {
                    const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : stretchEnd;
                    const std::ptrdiff_t got =
                        DecodeCharacters(bytes.data() + starts[i], next - starts[i], text);
                    if (got < 0)
                        standsForItself(starts[i], next - starts[i]);
                    else
                        offsets.insert(offsets.end(), static_cast<std::size_t>(got),
                                       static_cast<std::int32_t>(starts[i]));
                }
            }
            taken = stretchEnd;
            continue;
        }
        if (length < 0 && !endsLine)
            break; // the rest of the character lies past the stretch asked for
        // A unit that begins no character; an odd byte at a UTF-16 file's end.
        standsForItself(taken, std::min(unit, size - taken));
        taken += std::min(unit, size - taken);
    }
    decoded.End = static_cast<std::int64_t>(taken);
    offsets.push_back(static_cast<std::int32_t>(taken));
    return decoded;
}

TDecodedText TTextModel::Decode(std::int64_t begin, std::int64_t end, bool endsLine) const {
    const std::string bytes = Read(begin, end - begin);
    // A file shorter now than end: what there is ends the line.
    TDecodedText decoded =
        decoder_.Decode(bytes, endsLine || static_cast<std::int64_t>(bytes.size()) < end - begin);
    const auto decodedBytes = static_cast<std::size_t>(decoded.End);
    const std::size_t nul = FindUnit(bytes.data(), 0, decodedBytes, NUL);
    const std::size_t endOfText = FindUnit(bytes.data(), 0, decodedBytes, EndOfText);
    if (std::min(nul, endOfText) < decodedBytes)
        decoded.FirstStop = static_cast<std::int32_t>(std::min(nul, endOfText));
    decoded.HoldsEndOfText = endOfText < decodedBytes;
    decoded.Begin = begin;
    decoded.End += begin;
    return decoded;
}

std::u16string TTextModel::TextBetween(std::int64_t begin, std::int64_t end) const {
    std::string bytes = Read(begin, end - begin);
    // The CR of each CR LF goes; a lone CR stays. Neither is ever part of a
    // longer character.
    const auto unit = static_cast<std::size_t>(unit_);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bytes.size(); i += unit) {
        const std::size_t length = std::min(unit, bytes.size() - i);
        if (length == unit && i + 2 * unit <= bytes.size() && UnitAt(bytes.data() + i) == CR &&
            UnitAt(bytes.data() + i + unit) == LF)
            continue;
        std::memmove(bytes.data() + kept, bytes.data() + i, length);
        kept += length;
    }
    bytes.resize(kept);
    return decoder_.Decode(bytes, true).Text;
}

} // namespace tarnu
