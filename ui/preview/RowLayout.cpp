#include "ui/preview/RowLayout.h"

#include <algorithm>

namespace {

// The most bytes a character takes in either encoding: a window of a line
// that comes back shorter than asked by more than this met the file's end.
constexpr qint64 LongestCharacter = 4;
// Deep inside a long line, rows are laid out from this far before the
// place, so that scrolling up meets such a break seldom.
constexpr qint64 DeepLineLeadIn = 4 * TRowLayout::RunBytes;

// Shows the control characters of the text, which would draw as nothing, as
// their pictures (U+2400 on), one unit for one; a tab stays a tab.
void ShowControlCharacters(QString& text) {
    QChar* const units = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i].unicode();
        if (unit < 0x20 && unit != u'\t')
            units[i] = QChar(static_cast<char16_t>(0x2400 + unit));
    }
}

} // namespace

namespace {

// The em dash of Noto CJK is narrower than a character; Chinese text sets
// it full-width, as the other face draws it.
QList<QTextLayout::FormatRange> FullWidthDashes(const QString& text) {
    QList<QTextLayout::FormatRange> ranges;
    for (qsizetype i = text.indexOf(u'\u2014'); i >= 0; i = text.indexOf(u'\u2014', i + 1)) {
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == i) {
            ++ranges.back().length;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(i);
        range.length = 1;
        range.format.setFontFamilies(QStringList{QStringLiteral("WenQuanYi Zen Hei")});
        ranges.append(range);
    }
    return ranges;
}

} // namespace

void TRowLayout::LayOut(TLaidOutRun& run, int boldLength) const {
    run.Layout = std::make_unique<QTextLayout>(run.Run.Text, font_, device_);
    QList<QTextLayout::FormatRange> formats = FullWidthDashes(run.Run.Text);
    if (boldLength > 0) {
        QTextLayout::FormatRange bold;
        bold.start = 0;
        bold.length = boldLength;
        bold.format.setFontWeight(QFont::Bold);
        formats.prepend(bold);
    }
    run.Layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    run.Layout->setTextOption(option);
    run.Layout->setCacheEnabled(true);
    const qreal width = width_;
    qreal y = 0;
    run.Layout->beginLayout();
    for (QTextLine line = run.Layout->createLine(); line.isValid();
         line = run.Layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    run.Layout->endLayout();
    // Bold is wider: the first row may hold less of the text than was bold,
    // and the rest would run on bold into the next row. The length shrinks
    // each time, so this ends.
    if (boldLength > 0 && run.Layout->lineCount() > 0) {
        const int firstRow = run.Layout->lineAt(0).textLength();
        if (firstRow < boldLength)
            LayOut(run, firstRow);
    }
}

TLaidOutRun TRowLayout::LayOutRun(qint64 begin, qint64 reach) {
    TLaidOutRun laid;
    const tarnu::TTextLineEnd end = source_->Text().LineEndWithin(begin, reach);
    const auto breakAfter = breaks_.upper_bound(begin);
    const qint64 stop = breakAfter == breaks_.end() ? -1 : *breakAfter;
    const qint64 limit = end.End >= 0 ? end.End : begin + reach;
    if (stop >= 0 && stop < limit) {
        laid.Run = source_->Decode(begin, stop, true);
        laid.EndsAtBreak = laid.Run.End == stop;
        laid.EndsLine = !laid.EndsAtBreak; // the file shrank meanwhile
    } else if (end.End >= 0) {
        laid.Run = source_->Decode(begin, end.End, true);
        laid.EndsLine = true;
        laid.NextLine = laid.Run.End < end.End ? -1 : end.Next; // -1: the file shrank meanwhile
    } else {
        laid.Run = source_->Decode(begin, begin + reach, false);
        // Far less than asked for: the file ends here now.
        laid.EndsLine = laid.Run.End - begin < reach - LongestCharacter;
    }
    ShowControlCharacters(laid.Run.Text);
    LayOut(laid);
    if (!laid.EndsLine && !laid.EndsAtBreak)
        AddBreak(NextStart(laid)); // a row start already: breaking there changes nothing
    return laid;
}

int TRowLayout::KeptRows(const TLaidOutRun& laid) {
    const int lines = laid.Layout->lineCount();
    // The last row of a window cut from a line may go on past it: the next run starts there.
    return laid.EndsLine || laid.EndsAtBreak ? lines : std::max(lines - 1, 1);
}

qint64 TRowLayout::NextStart(const TLaidOutRun& laid) {
    if (laid.EndsLine)
        return laid.NextLine;
    const int kept = KeptRows(laid);
    if (laid.EndsAtBreak || kept == laid.Layout->lineCount())
        return laid.Run.End;
    return laid.Run.OffsetOf(laid.Layout->lineAt(kept).textStart());
}

void TRowLayout::AddBreak(qint64 offset) {
    if (breaks_.size() >= MaxBreaks)
        breaks_.clear(); // scrolling up may then show a row break once more
    breaks_.insert(offset);
}

TLaidOutRun TRowLayout::LayOutFrom(qint64 rowStart) {
    return LayOutRun(rowStart, RunBytes);
}

TLaidOutRun TRowLayout::LayOutAround(qint64 offset) {
    // The nearest place before the offset from which rows are laid out: its
    // line's start or a break, whichever is nearer.
    qint64 begin = source_->Text().LineStartWithin(offset, LineLookBack);
    const auto breakAfter = breaks_.lower_bound(offset);
    if (breakAfter != breaks_.begin())
        begin = std::max(begin, *std::prev(breakAfter));
    if (begin < 0 || offset - begin > LineLookBack) {
        // Deep inside a long line: rows from a character boundary before the
        // offset, which breaks the line there from now on; far enough back
        // that scrolling up meets such a break seldom.
        begin = source_->Text().CharacterBoundaryBefore(offset - DeepLineLeadIn,
                                                        std::max<qint64>(begin, 0));
        AddBreak(begin);
    }
    // Windows of the line up to the offset, each starting where a row starts.
    while (offset - begin > RunBytes) {
        const qint64 next = NextStart(LayOutFrom(begin));
        if (next <= begin || next >= offset)
            break;
        begin = next;
    }
    return LayOutRun(begin, std::max(RunBytes, offset - begin + RunBytes / 2));
}

namespace {

// The layout's last line that starts at or before the index.
QTextLine LineAtIndex(const QTextLayout& layout, qsizetype index) {
    int found = 0;
    for (int i = 1; i < layout.lineCount() && layout.lineAt(i).textStart() <= index; ++i)
        found = i;
    return layout.lineAt(found);
}

} // namespace

TRowStart TRowLayout::RowContaining(qint64 offset) {
    if (breaks_.contains(offset) || source_->Text().IsLineStart(offset)) {
        const TLaidOutRun laid = LayOutFrom(offset);
        return {offset, laid.Layout->lineAt(0).height()};
    }
    const TLaidOutRun laid = LayOutAround(offset);
    const QTextLine line = LineAtIndex(*laid.Layout, laid.Run.IndexOf(offset));
    return {laid.Run.OffsetOf(line.textStart()), line.height()};
}

std::vector<TRowStart> TRowLayout::RowsBefore(qint64 rowStart, int count) {
    std::vector<TRowStart> rows; // the nearest first, turned round at the end
    qint64 at = rowStart;
    while (static_cast<int>(rows.size()) < count && at > 0) {
        // From a line start the rows before are the line before's; inside a
        // line they are the rows of the same line that start before it.
        const qint64 probe =
            source_->Text().IsLineStart(at) ? at - source_->Text().LineEndLengthBefore(at) : at;
        const TLaidOutRun laid = LayOutAround(probe);
        for (int i = laid.Layout->lineCount() - 1; i >= 0 && static_cast<int>(rows.size()) < count;
             --i) {
            const QTextLine line = laid.Layout->lineAt(i);
            const qint64 begin = laid.Run.OffsetOf(line.textStart());
            if (begin < at)
                rows.push_back({begin, line.height()});
        }
        if (laid.Run.Begin >= at)
            break; // no way further back
        at = laid.Run.Begin;
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<TRowStart> TRowLayout::RowsFrom(qint64 rowStart, int count) {
    std::vector<TRowStart> rows;
    qint64 at = rowStart;
    while (static_cast<int>(rows.size()) < count) {
        const TLaidOutRun laid = LayOutFrom(at);
        const int kept = KeptRows(laid);
        for (int i = 0; i < kept && static_cast<int>(rows.size()) < count; ++i) {
            const QTextLine line = laid.Layout->lineAt(i);
            rows.push_back({laid.Run.OffsetOf(line.textStart()), line.height()});
        }
        const qint64 next = NextStart(laid);
        if (next <= at)
            break; // the end of the text
        at = next;
    }
    return rows;
}

TRowLayout::TRowLayout(QPaintDevice* device) : device_(device) {}

void TRowLayout::SetSource(const TPreviewSource* source) {
    source_ = source;
    breaks_.clear();
}

void TRowLayout::SetFont(const QFont& font) {
    if (font == font_)
        return;
    font_ = font;
    breaks_.clear();
}

void TRowLayout::SetWidth(qreal width) {
    if (width == width_)
        return;
    width_ = width;
    breaks_.clear(); // rows of another width
}

void TRowLayout::ForgetBreaks() {
    breaks_.clear();
}
