#include "engine/PieceStarts.h"

#include "engine/CharsetConverter.h"

#include <algorithm>

namespace tarnu {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

} // namespace

TPieceStarts::TPieceStarts(const TPieceRule& rule, const TBookHeadings& book)
    : way_(rule.Way), marker_(rule.Marker),
      // A longer marker is refused before a division; one that comes all
      // the same matches no line, as a division never took it.
      markerCanMatch_(!marker_.empty() && marker_.size() <= MaxMarkerLength) {
    switch (way_) {
    case TPieceWay::Marker:
        headBytes_ = markerCanMatch_ ? marker_.size() : 0;
        // A marker beyond ASCII was encoded into the source's encoding (see
        // MarkerBytes), which it cannot have been without the conversion.
        if (rule.Encoding != TSourceEncoding::Utf8 && !IsAscii(marker_))
            encodingError_ = ConversionError(IconvName(rule.Encoding), "UTF-8");
        break;
    case TPieceWay::Chapters:
        // UTF-16 lines are decoded, and the rule reads them as UTF-8 (as the
        // book's first look did).
        if (CodeUnitBytes(rule.Encoding) == 2) {
            wideDecoder_ = std::make_unique<TTextDecoder>(rule.Encoding);
            wideBigEndian_ = rule.Encoding == TSourceEncoding::Utf16Be;
        }
        headings_ = std::make_unique<TChapterHeadings>(wideDecoder_ ? TSourceEncoding::Utf8
                                                                    : rule.Encoding);
        headings_->LearnMarks(book.Marks);
        book_ = book;
        headBytes_ = ChapterHeadBytes;
        encodingError_ = wideDecoder_ ? wideDecoder_->OpenError() : headings_->EncodingError();
        break;
    case TPieceWay::Pattern:
        pattern_ = std::make_unique<TLinePattern>(rule.Pattern, rule.Encoding, rule.PatternOnBytes);
        headBytes_ = PatternHeadBytes;
        encodingError_ = pattern_->DecoderError();
        break;
    }
}

std::optional<TPatternError> TPieceStarts::PatternError() const {
    return pattern_ ? pattern_->Error() : std::nullopt;
}

TLineStart TPieceStarts::TestDecoded(std::string_view head, bool lineGoesOn) {
    lastReason_ = TProseReason::None;
    if (head.size() > headBytes_) {
        head = head.substr(0, headBytes_);
        lineGoesOn = true;
    }
    if (way_ == TPieceWay::Pattern) {
        switch (pattern_->Matches(head, lineGoesOn)) {
        case TPatternMatch::NoMatch:
            return TLineStart::Within;
        case TPatternMatch::Match:
            return TLineStart::Begins;
        case TPatternMatch::Failed:
            return TLineStart::PatternFailed;
        }
    }
    if (wideDecoder_) {
        // Decoded no further than the rule looks: one byte past its head
        // tells that the line goes on.
        const TUtf16Decoded decoded = DecodeUtf16(head.data(), head.size(), wideBigEndian_,
                                                  wideHead_.data(), wideHead_.size(), !lineGoesOn);
        lineGoesOn = lineGoesOn || decoded.Taken < head.size() || decoded.Given > ChapterHeadBytes;
        head = {wideHead_.data(), std::min<std::size_t>(decoded.Given, ChapterHeadBytes)};
    }
    const THeadingLine line = headings_->Examine(head, lineGoesOn, atSourceStart_);
    atSourceStart_ = false;
    lastReason_ = line.Reason;
    lastDetail_ = line.Detail;
    if (line.Kind == TLineKind::Blank)
        return TLineStart::Within;
    if (line.Kind == TLineKind::Text) {
        lastWasHeading_ = false;
        return TLineStart::Within;
    }
    if (book_.OutOfPlace(line.Unit)) {
        lastReason_ = TProseReason::UnitUsedOnce;
        lastDetail_ = line.UnitText;
        lastWasHeading_ = false;
        return TLineStart::Within;
    }
    const bool wasHeading = lastWasHeading_;
    lastWasHeading_ = true;
    if (openUnit_ == static_cast<int>(line.Unit) && openWord_ == line.Word &&
        openNumber_ == line.Number) {
        lastReason_ = TProseReason::ContinuesChapter;
        lastDetail_ = {openForm_.data(), openFormLength_};
        return TLineStart::Within;
    }
    openUnit_ = static_cast<int>(line.Unit);
    openWord_ = line.Word;
    openNumber_ = line.Number;
    openFormLength_ = std::min(line.Form.size(), openForm_.size());
    std::copy_n(line.Form.data(), openFormLength_, openForm_.data());
    // A volume heading and its first chapter, or a table of contents and
    // the first chapter, begin one piece together.
    return wasHeading ? TLineStart::Within : TLineStart::Begins;
}

} // namespace tarnu
