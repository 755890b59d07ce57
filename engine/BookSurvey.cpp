#include "engine/BookSurvey.h"

#include "engine/LineFeedIndex.h"
#include "engine/TextDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

namespace {

// A prefix is a mark of the book once this many headings carry it, and when
// at least three in four of their numbers follow the one before.
constexpr std::uint64_t MarkLinesAtLeast = 3;

// The block the look reads at a time: one its line-feed index holds.
constexpr std::size_t SurveyBlockBytes = TLineFeedIndex::Capacity;

// Whether a heading numbered `number` follows one numbered `last`: the next,
// the same again (a page, a repeat) or 1 (a new volume, or the text after
// its table of contents).
bool Follows(std::uint64_t last, std::uint64_t number) {
    return number == last + 1 || number == last || number == 1;
}

} // namespace

THeadingSurvey::THeadingSurvey(TSourceEncoding encoding) : headings_(encoding) {}

void THeadingSurvey::Add(std::string_view head, bool lineGoesOn) {
    THeadingLine line = headings_.Examine(head, lineGoesOn);
    if (line.Kind == TLineKind::Blank)
        return;
    bool heading = line.Kind == TLineKind::Heading;
    if (!line.HeadingForm) {
        std::string_view prefix;
        heading =
            headings_.FindPrefixedHeading(head, lineGoesOn, prefix, line) != std::string_view::npos;
        if (heading)
            CountPrefix(prefix, line.Number);
    }
    if (awaitingNext_ >= 0) {
        firstLineAlone_[static_cast<std::size_t>(awaitingNext_)] &= !heading;
        awaitingNext_ = -1;
    }
    if (heading)
        CountHeading(line.Unit);
    lastWasHeading_ = heading;
}

void THeadingSurvey::CountHeading(THeadingUnit unit) {
    const auto i = static_cast<std::size_t>(unit);
    if (i < NumberedUnitCount && unitLines_[i]++ == 0) {
        firstLineAlone_[i] = !lastWasHeading_;
        headingsBeforeFirst_[i] = headingLines_;
        awaitingNext_ = static_cast<int>(i);
    }
    ++headingLines_;
}

// Counts a heading after the prefix. Memory stays flat: when every place
// is taken, a prefix seen only once so far gives its place up.
void THeadingSurvey::CountPrefix(std::string_view prefix, std::uint64_t number) {
    TPrefixCount* const end = prefixes_.data() + prefixCount_;
    TPrefixCount* entry = std::find_if(prefixes_.data(), end,
                                       [&](const TPrefixCount& p) { return p.View() == prefix; });
    if (entry != end) {
        ++entry->Lines;
        entry->InOrder += Follows(entry->LastNumber, number) ? 1 : 0;
        entry->LastNumber = number;
        return;
    }
    if (prefixCount_ < TrackedPrefixes) {
        entry = &prefixes_[prefixCount_++];
    } else {
        entry = std::min_element(
            prefixes_.begin(), prefixes_.end(),
            [](const TPrefixCount& a, const TPrefixCount& b) { return a.Lines < b.Lines; });
        if (entry->Lines > 1)
            return;
    }
    *entry = {};
    std::copy(prefix.begin(), prefix.end(), entry->Bytes.begin());
    entry->Length = static_cast<std::uint8_t>(prefix.size());
    entry->Lines = 1;
    entry->LastNumber = number;
}

TBookHeadings THeadingSurvey::Result(bool whole) const {
    TBookHeadings book;
    book.Whole = whole;
    book.UnitLines = unitLines_;
    for (std::size_t i = 0; i < NumberedUnitCount; ++i) {
        const std::uint64_t after = headingLines_ - headingsBeforeFirst_[i] - 1;
        book.LoneLineAlone[i] = unitLines_[i] == 1 && firstLineAlone_[i] &&
                                awaitingNext_ != static_cast<int>(i) &&
                                headingsBeforeFirst_[i] > 0 && after > 0;
    }
    // The prefixes most headings carry come first.
    std::array<const TPrefixCount*, TrackedPrefixes> order{};
    for (std::size_t i = 0; i < prefixCount_; ++i)
        order[i] = &prefixes_[i];
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(prefixCount_),
              [](const TPrefixCount* a, const TPrefixCount* b) { return a->Lines > b->Lines; });
    for (std::size_t i = 0; i < prefixCount_; ++i) {
        const TPrefixCount& p = *order[i];
        if (p.Lines >= MarkLinesAtLeast && p.InOrder * 4 >= (p.Lines - 1) * 3)
            book.Marks.Add(p.View());
    }
    return book;
}

namespace {

// Cuts a stream of text bytes into lines as the division reads them (see
// TTextLineReader): LF ends a line, the CR of a CR LF is no text, a NUL ends
// a line's text, and gives each line's head to the survey. The LFs of each
// block are indexed at once, as the reader does, so a line costs a bit search.
class TSurveyLines {
public:
    explicit TSurveyLines(THeadingSurvey& survey) : survey_(survey) {}

    // Bytes of text, in order.
    void Take(const char* bytes, std::size_t count) {
        while (count > 0) {
            const std::size_t chunk = std::min(count, TLineFeedIndex::Capacity);
            TakeIndexed(bytes, chunk);
            bytes += chunk;
            count -= chunk;
        }
    }

    // The text ended: a last line without line end is a line.
    void Finish() {
        if (length_ > 0)
            EndLine();
    }

private:
    void TakeIndexed(const char* bytes, std::size_t count) {
        // The index finds LFs only; a NUL is looked for once a block.
        const bool holdsNul = std::memchr(bytes, '\0', count) != nullptr;
        lineFeeds_->Build(bytes, count);
        for (std::size_t at = 0; at < count;) {
            const std::size_t lf = lineFeeds_->Find(at, count);
            if (length_ == 0 && lf < count) {
                // The whole line in the block, as most lines are.
                std::size_t text = lf - at;
                if (text > 0 && bytes[lf - 1] == '\r')
                    --text;
                if (holdsNul) {
                    const std::size_t seen = std::min(text, ChapterHeadBytes + 1);
                    if (const void* nul = std::memchr(bytes + at, '\0', seen))
                        text =
                            static_cast<std::size_t>(static_cast<const char*>(nul) - (bytes + at));
                }
                survey_.Add({bytes + at, std::min(text, ChapterHeadBytes)},
                            text > ChapterHeadBytes);
            } else {
                Gather(bytes + at, lf - at, holdsNul);
                if (lf < count)
                    EndLine();
            }
            at = lf + 1;
        }
    }

    // Part of a line that crosses a block's end: its head is kept.
    void Gather(const char* bytes, std::size_t count, bool mayHoldNul) {
        if (count == 0)
            return;
        if (!cut_) {
            const std::size_t room = head_.size() - std::min(length_, head_.size());
            const std::size_t taken = std::min(room, count);
            std::memcpy(head_.data() + std::min(length_, head_.size()), bytes, taken);
            const void* nul = mayHoldNul ? std::memchr(bytes, '\0', taken) : nullptr;
            if (nul) {
                cut_ = true;
                textLength_ =
                    length_ + static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
            }
        }
        length_ += count;
        lastByte_ = bytes[count - 1];
    }

    void EndLine() {
        std::size_t text = cut_ ? textLength_ : length_;
        if (!cut_ && text > 0 && lastByte_ == '\r')
            --text;
        survey_.Add({head_.data(), std::min(text, ChapterHeadBytes)}, text > ChapterHeadBytes);
        length_ = 0;
        cut_ = false;
    }

    THeadingSurvey& survey_;
    std::unique_ptr<TLineFeedIndex> lineFeeds_ = std::make_unique<TLineFeedIndex>();
    std::array<char, ChapterHeadBytes + 1> head_{};
    std::size_t length_ = 0;     // bytes of the line so far
    bool cut_ = false;           // a NUL ended its text
    std::size_t textLength_ = 0; // its text's length when cut_
    char lastByte_ = 0;
};

// Whether the text ends in the bytes (a 0x1A byte): they are cut there.
bool EndsText(const char* bytes, std::size_t& count) {
    if (count == 0) // no bytes, maybe no buffer either
        return false;
    const void* end = std::memchr(bytes, 0x1A, count);
    if (!end)
        return false;
    count = static_cast<std::size_t>(static_cast<const char*>(end) - bytes);
    return true;
}

// Gives the look the text's bytes in order: as they are, or a UTF-16 text
// as UTF-8, whose LF, CR, NUL and 0x1A stand where those code units stood,
// so that the lines are the ones the division reads.
class TSurveyFeed {
public:
    TSurveyFeed(TSurveyLines& lines, TSourceEncoding encoding)
        : lines_(lines), wide_(CodeUnitBytes(encoding) == 2),
          bigEndian_(encoding == TSourceEncoding::Utf16Be) {
        if (wide_) {
            staged_.reset(new char[Staged]);
            converted_.reset(new char[Converted]);
        }
    }

    // Gives the bytes; true when the text ends in them, at its first 0x1A
    // (U+001A): nothing after it is given.
    bool Take(const char* bytes, std::size_t count) {
        if (!wide_) {
            const bool ended = EndsText(bytes, count);
            lines_.Take(bytes, count);
            return ended;
        }
        while (count > 0) {
            const std::size_t chunk = std::min(count, Staged - pendingCount_);
            std::memcpy(staged_.get() + pendingCount_, bytes, chunk);
            bytes += chunk;
            count -= chunk;
            if (TakeWide(pendingCount_ + chunk))
                return true;
        }
        return false;
    }

private:
    static constexpr std::size_t Staged = 64 * 1024;
    // Two bytes of UTF-16 give at most three of UTF-8, and U+FFFD's three.
    static constexpr std::size_t Converted = Staged / 2 * 3 + ChapterHeadBytes;

    // Converts the `count` staged bytes and gives their UTF-8; a character
    // cut at their end waits for the next bytes.
    bool TakeWide(std::size_t count) {
        const char* const staged = staged_.get();
        // The text ends at its first U+001A.
        bool ended = false;
        for (std::size_t at = 0; at + 1 < count; at += 2) {
            if (UnitAt(staged + at) == 0x1A) {
                count = at;
                ended = true;
                break;
            }
        }
        char* const out = converted_.get();
        std::size_t given = 0;
        std::size_t at = 0;
        while (at + 1 < count) {
            const std::size_t lf = NextLineFeed(staged, at, count);
            // Only a line's head is decoded: a character past ChapterHeadBytes
            // tells the look that the line goes on, and the rest is unseen.
            const std::size_t room =
                lineGiven_ > ChapterHeadBytes ? 0 : ChapterHeadBytes + 4 - lineGiven_;
            const TUtf16Decoded decoded =
                DecodeUtf16(staged + at, lf - at, bigEndian_, out + given, room, false);
            given += decoded.Given;
            lineGiven_ += decoded.Given;
            if (lf < count) {
                out[given++] = '\n';
                lineGiven_ = 0;
                at = lf + 2;
            } else if (lineGiven_ > ChapterHeadBytes) {
                at += (count - at) & ~std::size_t{1}; // the rest of a long line is unseen
            } else {
                at += decoded.Taken; // a surrogate pair cut here waits for its end
                break;
            }
            if (given + ChapterHeadBytes + 5 > Converted) {
                lines_.Take(out, given);
                given = 0;
            }
        }
        lines_.Take(out, given);
        pendingCount_ = ended ? 0 : count - at;
        std::memmove(staged_.get(), staged + at, pendingCount_);
        return ended;
    }

    unsigned UnitAt(const char* bytes) const {
        const auto* unit = reinterpret_cast<const unsigned char*>(bytes);
        return bigEndian_ ? unit[0] << 8 | unit[1] : unit[1] << 8 | unit[0];
    }

    // Where the next U+000A is among the staged units from `at`; `count`
    // when there is none. Found by its 0x0A byte at a unit's place.
    std::size_t NextLineFeed(const char* staged, std::size_t at, std::size_t count) const {
        const std::size_t lfByte = bigEndian_ ? 1 : 0;
        for (std::size_t from = at + lfByte; from < count;) {
            const void* found = std::memchr(staged + from, '\n', count - from);
            if (!found)
                break;
            const auto position =
                static_cast<std::size_t>(static_cast<const char*>(found) - staged);
            if ((position - lfByte) % 2 == 0 && position + 1 - 2 * lfByte < count &&
                staged[position ^ 1] == 0)
                return position - lfByte;
            from = position + 1;
        }
        return count;
    }

    TSurveyLines& lines_;
    const bool wide_;
    const bool bigEndian_;
    std::unique_ptr<char[]> staged_;    // UTF-16 bytes, a cut character first
    std::unique_ptr<char[]> converted_; // their UTF-8
    std::size_t pendingCount_ = 0;      // bytes of a cut character, staged
    std::size_t lineGiven_ = 0;         // UTF-8 given of the line that goes on
};

bool Stopped(const TStopFlag* stop) {
    return stop && stop->load(std::memory_order_relaxed) != 0;
}

} // namespace

TBookHeadings SurveyBook(int fd, std::string_view start, TSourceEncoding encoding,
                         const TStopFlag* stop, bool startIsWhole) {
    // A UTF-16 book is looked at as UTF-8 (see TSurveyFeed).
    THeadingSurvey survey(CodeUnitBytes(encoding) == 2 ? TSourceEncoding::Utf8 : encoding);
    TSurveyLines lines(survey);
    TSurveyFeed feed(lines, encoding);
    if (feed.Take(start.data(), start.size()) || startIsWhole) {
        lines.Finish();
        return survey.Result(true);
    }
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return survey.Result(false);
    off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0)
        return survey.Result(false);
    ::posix_fadvise(fd, offset, 0, POSIX_FADV_SEQUENTIAL);
    const std::unique_ptr<char[]> block(new char[SurveyBlockBytes]);
    for (;;) {
        if (Stopped(stop))
            return survey.Result(false);
        const ssize_t got = ::pread(fd, block.get(), SurveyBlockBytes, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return survey.Result(false);
        if (got == 0)
            break;
        offset += got;
        if (feed.Take(block.get(), static_cast<std::size_t>(got)))
            break;
    }
    lines.Finish();
    return survey.Result(true);
}

TBookHeadings SurveyBook(const char* path, TSourceEncoding encoding, const TStopFlag* stop) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    TBookHeadings book = SurveyBook(fd, {}, encoding, stop);
    ::close(fd);
    return book;
}

} // namespace tarnu
