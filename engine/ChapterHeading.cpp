#include "engine/ChapterHeading.h"

#include "engine/CharsetConverter.h"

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

// Opening brackets, and the decorations web copies put where a bracket goes.
constexpr std::string_view Brackets = "【〖[［「『●○◆◇■□★☆※◎";
constexpr std::string_view Digits = "0123456789０１２３４５６７８９";
constexpr std::string_view ChineseNumerals = "〇零一二两三四五六七八九十百千万";
constexpr std::string_view FinancialNumerals = "壹贰叁肆伍陆柒捌玖拾佰仟萬";
constexpr std::string_view Units = "章回节卷集部篇";
constexpr std::string_view EndMarks = "。，；、";
constexpr std::string_view HeadingWords[] = {"序章", "序言", "序",   "楔子", "引子", "前言",
                                             "正文", "终章", "尾声", "后记", "番外"};
constexpr std::string_view ChapterWords[] = {"Chapter", "CHAPTER"};

// A unit and the characters after it that make a word of prose, not a
// heading: 第六回合, 第三集合, 第一部分.
constexpr std::pair<std::string_view, std::string_view> ProseWords[] = {
    {"回", "合来去家事头到答应忆复归"}, {"集", "合团中体市会结"}, {"部", "分门队长署落位件"},
    {"节", "目日课奏省约点"},           {"章", "程法"},           {"篇", "幅"},
};

// The value of each numeral: a digit, or a power of ten that multiplies.
constexpr std::pair<std::string_view, std::uint16_t> NumeralValues[] = {
    {"0０〇零", 0}, {"1１一壹", 1}, {"2２二两贰", 2}, {"3３三叁", 3},  {"4４四肆", 4},
    {"5５五伍", 5}, {"6６六陆", 6}, {"7７七柒", 7},   {"8８八捌", 8},  {"9９九玖", 9},
    {"十拾", 10},   {"百佰", 100},  {"千仟", 1000},   {"万萬", 10000},
};

// Numbers saturate here: far above any chapter's.
constexpr std::uint64_t MaxNumber = 1'000'000'000'000'000ULL;

std::uint32_t PackBytes(const unsigned char* bytes, std::size_t length) {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < length; ++i)
        key = key << 8 | bytes[i];
    return key;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

TChapterHeadings::TChapterHeadings(TSourceEncoding encoding)
    : encoding_(encoding),
      encodingError_(
          encoding != TSourceEncoding::Utf8 ? ConversionError(IconvName(encoding), "UTF-8") : 0) {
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
    AddClass("卷", Start);
    for (const std::string_view word : HeadingWords) {
        if (std::optional<std::string> encoded = EncodeUtf8Text(word, encoding)) {
            words_.push_back(*std::move(encoded));
            AddClass(word.substr(
                         0, static_cast<std::size_t>(Utf8SequenceLength(Bytes(word), word.size()))),
                     Start);
        }
    }
    std::sort(classes_.begin(), classes_.end());
    const auto keyOf = [this](std::string_view utf8Character) {
        const std::optional<std::string> encoded = EncodeUtf8Text(utf8Character, encoding_);
        return encoded && !encoded->empty() ? NextChar(*encoded, 0).key : InvalidKey;
    };
    for (std::size_t unit = 0, at = 0; unit < NumberedUnitCount; ++unit) {
        const auto length = static_cast<std::size_t>(Utf8SequenceLength(Bytes(Units) + at, 3));
        unitKeys_[unit] = keyOf(Units.substr(at, length));
        at += length;
    }
    zhiKey_ = keyOf("之");
    const auto eachCharacter = [](std::string_view utf8, const auto& take) {
        for (std::size_t at = 0; at < utf8.size();) {
            const auto length =
                static_cast<std::size_t>(Utf8SequenceLength(Bytes(utf8) + at, utf8.size() - at));
            take(utf8.substr(at, length));
            at += length;
        }
    };
    for (const auto& [characters, value] : NumeralValues)
        eachCharacter(characters,
                      [&](std::string_view c) { numerals_.emplace_back(keyOf(c), value); });
    std::sort(numerals_.begin(), numerals_.end());
    for (const auto& [unit, followers] : ProseWords)
        eachCharacter(followers,
                      [&](std::string_view c) { proseWords_.emplace_back(keyOf(unit), keyOf(c)); });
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

// The length of the character at the bytes, by its structure; 0 for a
// byte that begins no character. Cheaper than NextChar: no key is made.
std::size_t TChapterHeadings::CharacterLength(const unsigned char* bytes, std::size_t left) const {
    if (bytes[0] < 0x80)
        return 1;
    const std::ptrdiff_t length = tarnu::CharacterLength(bytes, left, encoding_);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

TChapterHeadings::TChar TChapterHeadings::NextChar(std::string_view text, std::size_t at) const {
    const unsigned char* bytes = Bytes(text) + at;
    const std::size_t left = text.size() - at;
    if (bytes[0] < 0x80)
        return {1, bytes[0]};
    const std::size_t length = CharacterLength(bytes, left);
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

TLineKind TChapterHeadings::Classify(std::string_view head, bool lineGoesOn, bool opensSource) {
    return Examine(head, lineGoesOn, opensSource).Kind;
}

// Where the line's text begins: after a byte order mark and the indentation.
std::size_t TChapterHeadings::LineStart(std::string_view head, bool opensSource) const {
    // Its first byte first: this runs for every line.
    const bool byteOrderMark = opensSource && head.starts_with(byteOrderMark_);
    return SkipSpace(head, byteOrderMark ? byteOrderMark_.size() : 0);
}

THeadingLine TChapterHeadings::Examine(std::string_view head, bool lineGoesOn, bool opensSource) {
    THeadingLine line;
    const std::size_t start = LineStart(head, opensSource);
    if (start == head.size()) {
        line.Kind = lineGoesOn ? TLineKind::Text : TLineKind::Blank;
        return line;
    }
    std::size_t at = start;
    // Most lines are prose: their first character cannot begin a heading.
    bool form = MayStartHeading(head, at) && ReadHeadingForm(head, at, line);
    for (std::size_t i = 0; !form && i < marks_.Count; ++i) {
        if (!head.substr(start).starts_with(marks_.Mark(i)))
            continue;
        at = SkipSpace(head, start + marks_.Lengths[i]);
        form = at < head.size() && MayStartHeading(head, at) && ReadHeadingForm(head, at, line);
    }
    if (!form)
        return line;
    JudgeTitle(head, at, lineGoesOn, line);
    return line;
}

std::size_t TChapterHeadings::FindPrefixedHeading(std::string_view head, bool lineGoesOn,
                                                  std::string_view& prefix, THeadingLine& line) {
    const std::size_t start = LineStart(head, false);
    if (lineGoesOn || start == head.size() ||
        (MayStartHeading(head, start) && ReadHeadingForm(head, start, line)))
        return std::string_view::npos;
    // Every line of the book comes here: a character is looked up in the
    // table of first bytes, and only a hit is read further.
    const unsigned char* bytes = Bytes(head);
    const std::size_t window = std::min(head.size(), start + MaxBookMarkBytes);
    std::size_t prefixEnd = start;
    const unsigned char spaceLead = Bytes(ideographicSpace_)[0];
    for (std::size_t characters = 0; characters < MaxBookMarkCharacters; ++characters) {
        const std::size_t length = CharacterLength(bytes + prefixEnd, head.size() - prefixEnd);
        if (length == 0)
            return std::string_view::npos;
        prefixEnd += length;
        if (prefixEnd >= window)
            return std::string_view::npos;
        std::size_t at = prefixEnd;
        if (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == spaceLead) {
            at = SkipSpace(head, at);
            if (at == head.size())
                return std::string_view::npos;
        }
        const unsigned pair = bytes[at] * 256u + (at + 1 < head.size() ? bytes[at + 1] : 0u);
        if (!(startPairs_[pair / 64] >> pair % 64 & 1) || !MayStartHeading(head, at) ||
            !ReadHeadingForm(head, at, line)) {
            prefixEnd = at;
            continue;
        }
        JudgeTitle(head, at, false, line);
        if (line.Kind != TLineKind::Heading)
            return std::string_view::npos;
        prefix = head.substr(start, prefixEnd - start);
        return at;
    }
    return std::string_view::npos;
}

// Reads the heading form that begins at `at`, the line's first character
// after its indentation (or its mark): its unit, number and form, and
// whether a unit makes a word of prose with the character after it.
bool TChapterHeadings::ReadHeadingForm(std::string_view text, std::size_t at,
                                       THeadingLine& line) const {
    if (ClassAt(text, at) & Bracket)
        at += NextChar(text, at).length;
    if (ReadNumbered(text, at, line) || ReadVolume(text, at, line))
        return true;
    const std::string_view rest = text.substr(at);
    for (std::size_t word = 0; word < words_.size(); ++word) {
        if (!rest.starts_with(words_[word]))
            continue;
        // 正文 第一章 counts as 第一章; 番外二 as the second 番外.
        const std::size_t afterWord = SkipSpace(text, at + words_[word].size());
        if (ReadNumbered(text, afterWord, line) || ReadVolume(text, afterWord, line))
            return true;
        const std::size_t numberEnd = SkipNumber(text, afterWord);
        line.Unit = THeadingUnit::Word;
        line.Word = static_cast<std::uint8_t>(word);
        line.Number = NumberValue(text, afterWord, numberEnd);
        line.Form =
            text.substr(at, (numberEnd > afterWord ? numberEnd : at + words_[word].size()) - at);
        return true;
    }
    for (const std::string_view word : ChapterWords) {
        if (!rest.starts_with(word))
            continue;
        const std::size_t afterWord = at + word.size();
        const std::size_t number = SkipSpace(text, afterWord);
        const std::size_t numberEnd = SkipNumber(text, number);
        if (number == afterWord || numberEnd == number)
            return false;
        line.Unit = THeadingUnit::Chapter;
        line.Number = NumberValue(text, number, numberEnd);
        line.Form = text.substr(at, numberEnd - at);
        return true;
    }
    return false;
}

// 第, optional spaces, a number, optional spaces and a unit, from `at`.
bool TChapterHeadings::ReadNumbered(std::string_view text, std::size_t at,
                                    THeadingLine& line) const {
    if (!(ClassAt(text, at) & Di))
        return false;
    const std::size_t number = SkipSpace(text, at + NextChar(text, at).length);
    const std::size_t numberEnd = SkipNumber(text, number);
    if (numberEnd == number)
        return false;
    const std::size_t unitAt = SkipSpace(text, numberEnd);
    if (unitAt == text.size())
        return false;
    const TChar unit = NextChar(text, unitAt);
    const auto found = std::find(unitKeys_.begin(), unitKeys_.end(), unit.key);
    if (found == unitKeys_.end())
        return false;
    line.Unit = static_cast<THeadingUnit>(found - unitKeys_.begin());
    line.Number = NumberValue(text, number, numberEnd);
    const std::size_t formEnd = unitAt + unit.length;
    line.Form = text.substr(at, formEnd - at);
    line.UnitText = text.substr(unitAt, unit.length);
    if (formEnd < text.size()) {
        const TChar next = NextChar(text, formEnd);
        if (std::find(proseWords_.begin(), proseWords_.end(), std::pair{unit.key, next.key}) !=
            proseWords_.end()) {
            line.Reason = TProseReason::ProseWord;
            line.Detail = text.substr(unitAt, formEnd + next.length - unitAt);
        }
    }
    return true;
}

// 卷, optionally 之, optional spaces and a number, from `at`: a volume
// written without 第.
bool TChapterHeadings::ReadVolume(std::string_view text, std::size_t at, THeadingLine& line) const {
    const std::size_t unitIndex = static_cast<std::size_t>(THeadingUnit::Juan);
    if (at == text.size() || NextChar(text, at).key != unitKeys_[unitIndex])
        return false;
    std::size_t number = at + NextChar(text, at).length;
    if (number < text.size() && NextChar(text, number).key == zhiKey_)
        number += NextChar(text, number).length;
    number = SkipSpace(text, number);
    const std::size_t numberEnd = SkipNumber(text, number);
    if (numberEnd == number)
        return false;
    line.Unit = THeadingUnit::Juan;
    line.UnitText = text.substr(at, NextChar(text, at).length);
    line.Number = NumberValue(text, number, numberEnd);
    line.Form = text.substr(at, numberEnd - at);
    return true;
}

// The value of the number between the offsets: written digit by digit
// (第一零零回, 第01回) or with 十 百 千 万 (第一百零八回, 第壹佰零贰章).
std::uint64_t TChapterHeadings::NumberValue(std::string_view text, std::size_t from,
                                            std::size_t to) const {
    std::uint64_t total = 0;   // whole ten-thousands
    std::uint64_t section = 0; // below ten thousand
    std::uint64_t current = 0; // digits not yet multiplied
    for (std::size_t at = from; at < to;) {
        const TChar character = NextChar(text, at);
        at += character.length;
        const auto found = std::lower_bound(
            numerals_.begin(), numerals_.end(), character.key,
            [](const auto& entry, std::uint32_t wanted) { return entry.first < wanted; });
        const std::uint16_t value = found != numerals_.end() ? found->second : 0;
        if (value < 10) {
            current = std::min(current * 10 + value, MaxNumber);
        } else if (value < 10000) {
            section = std::min(section + (current == 0 ? 1 : current) * value, MaxNumber);
            current = 0;
        } else {
            total = std::min((total + section + current) * 10000, MaxNumber);
            section = current = 0;
        }
    }
    return std::min(total + section + current, MaxNumber);
}

// Whether the text from `at`, where the heading form begins, is short and
// ends as a title: sets Kind, and Reason when it does not.
void TChapterHeadings::JudgeTitle(std::string_view text, std::size_t at, bool lineGoesOn,
                                  THeadingLine& line) const {
    line.HeadingForm = true;
    line.Kind = TLineKind::Text;
    if (line.Reason == TProseReason::ProseWord)
        return;
    if (lineGoesOn) {
        line.Reason = TProseReason::TooLong;
        return;
    }
    std::size_t characters = 0;
    std::size_t lastAt = at;  // the last character that is no whitespace
    std::size_t lastEnd = at; // and where it ends
    std::uint8_t lastClasses = 0;
    while (at < text.size()) {
        const TChar character = NextChar(text, at);
        const std::uint8_t classes = ClassOf(character.key);
        at += character.length;
        ++characters;
        if (classes & Space)
            continue;
        if (characters > MaxHeadingCharacters) {
            line.Reason = TProseReason::TooLong;
            return;
        }
        lastAt = at - character.length;
        lastEnd = at;
        lastClasses = classes;
    }
    if (lastClasses & EndMark) {
        line.Reason = TProseReason::EndsWithMark;
        line.Detail = text.substr(lastAt, lastEnd - lastAt);
        return;
    }
    line.Kind = TLineKind::Heading;
}

} // namespace tarnu
