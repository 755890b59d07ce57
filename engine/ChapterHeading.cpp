#include "ChapterHeading.h"

#include "CharsetConverter.h"

#include <algorithm>
#include <optional>

namespace tarnu {

namespace {

// The classes a character can belong to, as bits: a character may be in
// several (第 begins a heading and is the numbered form's first character).
enum : std::uint8_t {
    Space = 1 << 0,   // indentation, trailing and optional spaces
    Start = 1 << 1,   // can be a heading's first character
    Bracket = 1 << 2, // an opening bracket before the heading
    Di = 1 << 3,      // 第
    Numeral = 1 << 4, // a character of a number
    Unit = 1 << 5,    // what 第 and a number end in
    EndMark = 1 << 6, // ends a sentence, not a title
};

// Never a valid character's key: no character begins with 0xFF in either
// encoding, and a shorter one packs into fewer bytes.
constexpr std::uint32_t InvalidKey = 0xFFFFFFFF;

// Longer than any heading: a line with more characters than this is prose.
constexpr std::size_t MaxHeadingCharacters = 40;

constexpr std::string_view Brackets = "【〖[［「『";
constexpr std::string_view Digits = "0123456789０１２３４５６７８９";
constexpr std::string_view ChineseNumerals = "〇零一二两三四五六七八九十百千万";
constexpr std::string_view FinancialNumerals = "壹贰叁肆伍陆柒捌玖拾佰仟萬";
constexpr std::string_view Units = "章回节卷集部篇";
constexpr std::string_view EndMarks = "。，；、";
constexpr std::string_view HeadingWords[] = {"序章", "序言", "序",   "楔子", "引子", "前言",
                                             "正文", "终章", "尾声", "后记", "番外"};
constexpr std::string_view ChapterWords[] = {"Chapter", "CHAPTER"};

std::uint32_t PackBytes(const unsigned char* bytes, std::size_t length) {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < length; ++i)
        key = key << 8 | bytes[i];
    return key;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The length of the GB18030 character at the start of the bytes by its
// structure (one, two or four bytes); 0 when they begin none.
std::size_t Gb18030Length(const unsigned char* bytes, std::size_t left) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    if (lead == 0x80 || lead == 0xFF || left < 2)
        return 0;
    const unsigned char second = bytes[1];
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE))
        return 2;
    const bool fourByte = second >= 0x30 && second <= 0x39 && left >= 4 && bytes[2] >= 0x81 &&
                          bytes[2] <= 0xFE && bytes[3] >= 0x30 && bytes[3] <= 0x39;
    return fourByte ? 4 : 0;
}

} // namespace

TChapterHeadings::TChapterHeadings(TSourceEncoding encoding)
    : encoding_(encoding),
      encodingError_(encoding == TSourceEncoding::Gb18030 ? ConversionError("GB18030", "UTF-8")
                                                          : 0) {
    ideographicSpace_ = MarkerBytes("\u3000", encoding);
    byteOrderMark_ = MarkerBytes("\uFEFF", encoding);
    AddClass(" \t\u3000", Space);
    AddClass(Brackets, Start | Bracket);
    AddClass("第", Start | Di);
    AddClass(Digits, Numeral);
    AddClass(ChineseNumerals, Numeral);
    AddClass(FinancialNumerals, Numeral);
    AddClass(Units, Unit);
    AddClass(EndMarks, EndMark);
    AddClass("C", Start);
    for (const std::string_view word : HeadingWords) {
        if (std::optional<std::string> encoded = EncodeUtf8Text(word, encoding)) {
            words_.push_back(*std::move(encoded));
            AddClass(word.substr(
                         0, static_cast<std::size_t>(Utf8SequenceLength(Bytes(word), word.size()))),
                     Start);
        }
    }
    std::sort(classes_.begin(), classes_.end());
}

// Gives each character of the UTF-8 text the class bits, in the encoding.
void TChapterHeadings::AddClass(std::string_view utf8Characters, std::uint8_t classBits) {
    const std::optional<std::string> encoded = EncodeUtf8Text(utf8Characters, encoding_);
    if (!encoded) // only when iconv cannot make GB18030: then nothing can match it
        return;
    for (std::size_t at = 0; at < encoded->size();) {
        const TChar character = NextChar(*encoded, at);
        const auto known = std::find_if(classes_.begin(), classes_.end(), [&](const auto& entry) {
            return entry.first == character.key;
        });
        if (known != classes_.end())
            known->second |= classBits;
        else
            classes_.emplace_back(character.key, classBits);
        if (classBits & Start) {
            const unsigned char* bytes = Bytes(*encoded) + at;
            for (unsigned second = 0; second < 256; ++second) {
                if (character.length == 1 || second == bytes[1])
                    startPairs_[(bytes[0] * 256u + second) / 64] |= std::uint64_t{1} << second % 64;
            }
        }
        at += character.length;
    }
}

TChapterHeadings::TChar TChapterHeadings::NextChar(std::string_view text, std::size_t at) const {
    const unsigned char* bytes = Bytes(text) + at;
    const std::size_t left = text.size() - at;
    if (bytes[0] < 0x80)
        return {1, bytes[0]};
    std::size_t length;
    if (encoding_ == TSourceEncoding::Utf8) {
        const std::ptrdiff_t utf8Length = Utf8SequenceLength(bytes, left);
        length = utf8Length > 0 ? static_cast<std::size_t>(utf8Length) : 0;
    } else {
        length = Gb18030Length(bytes, left);
    }
    if (length == 0)
        return {1, InvalidKey};
    return {length, PackBytes(bytes, length)};
}

std::uint8_t TChapterHeadings::ClassOf(std::uint32_t key) const {
    const auto found = std::lower_bound(classes_.begin(), classes_.end(), key,
                                        [](const std::pair<std::uint32_t, std::uint8_t>& entry,
                                           std::uint32_t wanted) { return entry.first < wanted; });
    return found != classes_.end() && found->first == key ? found->second : 0;
}

// The classes of the character at `at`; none at the end of the text.
std::uint8_t TChapterHeadings::ClassAt(std::string_view text, std::size_t at) const {
    return at < text.size() ? ClassOf(NextChar(text, at).key) : 0;
}

// Where the whitespace from `at` ends. Compares bytes only, as it skips
// the indentation of every line.
std::size_t TChapterHeadings::SkipSpace(std::string_view text, std::size_t at) const {
    const unsigned char* bytes = Bytes(text);
    const auto* space = Bytes(ideographicSpace_);
    const std::size_t spaceLength = ideographicSpace_.size(); // 2 or 3
    while (at < text.size()) {
        if (bytes[at] == ' ' || bytes[at] == '\t') {
            ++at;
        } else if (bytes[at] == space[0] && text.size() - at >= spaceLength &&
                   bytes[at + 1] == space[1] && (spaceLength == 2 || bytes[at + 2] == space[2])) {
            at += spaceLength;
        } else {
            break;
        }
    }
    return at;
}

// Whether the character at `at` can begin a heading: its first two bytes in
// a table, then its class for a UTF-8 character's third byte.
bool TChapterHeadings::MayStartHeading(std::string_view text, std::size_t at) const {
    const unsigned char* bytes = Bytes(text) + at;
    const unsigned pair = bytes[0] * 256u + (text.size() - at > 1 ? bytes[1] : 0u);
    if (!(startPairs_[pair / 64] >> pair % 64 & 1))
        return false;
    return ClassAt(text, at) & Start;
}

// Where the number from `at` ends; `at` when none begins there.
std::size_t TChapterHeadings::SkipNumber(std::string_view text, std::size_t at) const {
    while (at < text.size()) {
        const TChar character = NextChar(text, at);
        if (!(ClassOf(character.key) & Numeral))
            break;
        at += character.length;
    }
    return at;
}

// 第, optional spaces, a number, optional spaces and a unit, from `at`.
bool TChapterHeadings::BeginsNumbered(std::string_view text, std::size_t at) const {
    if (!(ClassAt(text, at) & Di))
        return false;
    at = SkipSpace(text, at + NextChar(text, at).length);
    const std::size_t numberEnd = SkipNumber(text, at);
    if (numberEnd == at)
        return false;
    return ClassAt(text, SkipSpace(text, numberEnd)) & Unit;
}

// Whether the text from `at`, its first non-blank character, begins with
// one of the heading forms.
bool TChapterHeadings::BeginsHeading(std::string_view text, std::size_t at) const {
    if (ClassAt(text, at) & Bracket)
        at += NextChar(text, at).length;
    if (BeginsNumbered(text, at))
        return true;
    const std::string_view rest = text.substr(at);
    for (const std::string& word : words_) {
        if (rest.starts_with(word))
            return true;
    }
    for (const std::string_view word : ChapterWords) {
        if (!rest.starts_with(word))
            continue;
        const std::size_t afterWord = at + word.size();
        const std::size_t number = SkipSpace(text, afterWord);
        return number > afterWord && SkipNumber(text, number) > number;
    }
    return false;
}

// Whether the text from `at`, its first non-blank character, to its last
// non-blank one is at most MaxHeadingCharacters long and ends as a title.
bool TChapterHeadings::IsShortTitle(std::string_view text, std::size_t at) const {
    std::size_t characters = 0;
    std::uint8_t lastClasses = 0;
    while (at < text.size()) {
        const TChar character = NextChar(text, at);
        at += character.length;
        ++characters;
        const std::uint8_t classes = ClassOf(character.key);
        if (classes & Space)
            continue;
        if (characters > MaxHeadingCharacters)
            return false;
        lastClasses = classes;
    }
    return !(lastClasses & EndMark);
}

TLineKind TChapterHeadings::Classify(std::string_view head, bool lineGoesOn, bool opensSource) {
    if (lineGoesOn)
        return TLineKind::Text;
    const bool byteOrderMark = opensSource && head.starts_with(byteOrderMark_);
    const std::size_t start = SkipSpace(head, byteOrderMark ? byteOrderMark_.size() : 0);
    if (start == head.size())
        return TLineKind::Blank;
    // Most lines are prose: their first character cannot begin a heading.
    if (!MayStartHeading(head, start))
        return TLineKind::Text;
    return BeginsHeading(head, start) && IsShortTitle(head, start) ? TLineKind::Heading
                                                                   : TLineKind::Text;
}

} // namespace tarnu
