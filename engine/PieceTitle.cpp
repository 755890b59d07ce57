#include "engine/PieceTitle.h"

#include <optional>

namespace tarnu {

namespace {

// The character of a valid UTF-8 sequence of `length` bytes.
char32_t DecodeSequence(const unsigned char* bytes, std::size_t length) {
    if (length == 1)
        return bytes[0];
    char32_t character = bytes[0] & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        character = (character << 6) | (bytes[i] & 0x3F);
    return character;
}

// Characters a file name must not hold to be valid on Windows and Android
// as well: the controls (C0, DEL, C1) and the ones those systems reserve.
bool ReplacedInTitle(char32_t character) {
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F))
        return true;
    switch (character) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsTitleWhitespace(char32_t character) {
    if (character <= 0x20)
        return character == 0x20 || (character >= 0x09 && character <= 0x0D);
    switch (character) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return character >= 0x2000 && character <= 0x200A;
    }
}

TPieceTitle::TPieceTitle(TSourceEncoding source, TSourceEncoding names)
    : decoder_(source), names_(names) {
    title_.reserve(TitleMaxBytes);
}

std::string_view TPieceTitle::Make(std::string_view head) {
    const std::string_view text = decoder_.Decode(head.substr(0, TitleHeadBytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    title_.clear();
    std::size_t characters = 0;
    bool spaceBefore = false; // whitespace came since the last character taken
    for (std::size_t i = 0; i < text.size();) {
        const std::ptrdiff_t length = Utf8SequenceLength(bytes + i, text.size() - i);
        if (length < 0)
            break; // a character cut at the end of the head
        const std::size_t taken = length == 0 ? 1 : static_cast<std::size_t>(length);
        const char32_t character = length == 0 ? U'_' : DecodeSequence(bytes + i, taken);
        const std::string_view shown = length == 0 || ReplacedInTitle(character)
                                           ? std::string_view("_")
                                           : text.substr(i, taken);
        i += taken;
        if (IsTitleWhitespace(character)) {
            spaceBefore = !title_.empty();
            continue;
        }
        const std::size_t space = spaceBefore ? 1 : 0;
        if (characters + space + 1 > TitleMaxCharacters ||
            title_.size() + space + shown.size() > TitleMaxBytes)
            break;
        if (spaceBefore)
            title_ += ' ';
        title_.append(shown);
        characters += space + 1;
        spaceBefore = false;
    }
    if (names_ == TSourceEncoding::Utf8 || title_.empty())
        return title_;
    // Every character of the title is valid UTF-8, and GB18030 holds them all.
    const std::optional<std::string> named = EncodeUtf8Text(title_, names_);
    named_ = named.value_or(title_);
    return named_;
}

} // namespace tarnu
