#include "engine/DivideFile.h"

#include "engine/CharsetConverter.h"
#include "engine/PieceTitle.h"
#include "engine/TextLineReader.h"
#include "engine/TextLineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

namespace {

// Progress is told at least this often while the job works.
constexpr std::int64_t ProgressIntervalMs = 100;

bool NamesFile(const std::string& name, const FileIdentity& file) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == file;
}

// Anything at the name takes it: a file, a folder, a link wherever it leads.
bool NameTaken(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

// TargetBase and the number padded with zeros, a space and the title unless
// it is empty, then `mark` and the suffix.
std::string NameOf(const std::string& targetBase, std::int64_t n, const TPieceNaming& naming,
                   std::string_view title, std::string_view mark) {
    const std::string digits = std::to_string(n);
    const std::size_t wanted = naming.Digits > 0 ? static_cast<std::size_t>(naming.Digits) : 0;
    const std::size_t zeros = std::max(digits.size(), wanted) - digits.size();
    std::string name = targetBase;
    name.append(zeros, '0').append(digits);
    if (!title.empty())
        name.append(" ").append(title);
    name.append(mark).append(naming.Suffix);
    return name;
}

std::string MarkedName(const std::string& targetBase, std::int64_t n, const TPieceNaming& naming,
                       std::string_view title) {
    return NameOf(targetBase, n, naming, title, "@");
}

// Why a file could not be created at the name, where nothing is (errno), as
// far as its folder tells without creating it; 0 when it could.
int WhyNotCreated(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : name.substr(0, slash);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Why the job's open of a piece at the name would fail (errno), looked at
// without creating or opening anything; 0 when it would open. `mustBeNew`:
// the numbered name, which is only ever created. The open never follows a
// link and refuses a folder; a socket cannot be opened. A FIFO is taken to
// have a reader, which only an open could tell.
int WhyNotOpened(const std::string& name, bool mustBeNew) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0)
        return errno == ENOENT ? WhyNotCreated(name) : errno;
    if (mustBeNew)
        return EEXIST;
    if (S_ISLNK(status.st_mode))
        return ELOOP;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (S_ISSOCK(status.st_mode))
        return ENXIO;
    if (S_ISFIFO(status.st_mode))
        return 0;
    return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace

bool SuffixFitsName(std::string_view suffix) {
    return suffix.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string NumberedPieceName(const std::string& targetBase, std::int64_t n,
                              const TPieceNaming& naming, std::string_view title) {
    return NameOf(targetBase, n, naming, title, {});
}

namespace {

// What becomes of a line once the division has looked at its start.
enum class TLineFate {
    Write, // it goes into the piece being written
    Held,  // it is held, and counted, until the piece's title is found
    Stop,  // the job stops before it
};

// Where the piece being written stands.
enum class TPieceState {
    None,     // no piece is begun: before the first, or once the last is closed
    Untitled, // begun, its lines held until its title is found: no name, no file yet
    Open,     // named, and its file open (a dry run only names it)
};

// Why the piece being written is closed.
enum class TPieceEnd {
    Complete,      // the next piece begins, or the text ended
    Stopped,       // the job stops before the line now read
    StoppedInLine, // the job stops inside the line being written, which is taken back
    WriteFailed,   // a write to it failed, and the writer cut it back to its last whole line
};

// CR LF in the encoding's code units.
std::string_view LineEndOf(TSourceEncoding encoding) {
    switch (encoding) {
    case TSourceEncoding::Utf16Le:
        return {"\r\0\n\0", 4};
    case TSourceEncoding::Utf16Be:
        return {"\0\r\0\n", 4};
    default:
        return "\r\n";
    }
}

// What the chapter rule learns of the book before the division, from a
// first look (SurveyBook) at the file, or at OpenSource's Start and, when
// its Descriptor is a regular file, the rest of it. Nothing for the other
// ways.
TBookHeadings LookAtBook(const TDivisionRequest& request) {
    const TOpenSource& source = request.OpenSource;
    const TSourceEncoding encoding = request.Rule.Encoding;
    if (request.Rule.Way != TPieceWay::Chapters)
        return {};
    if (source.Descriptor < 0)
        return SurveyBook(request.SourcePath.c_str(), encoding, request.StopRequested);
    if (source.StartReadError != 0 || source.StartIsWhole)
        // The text ends after Start: the end of it, or a failing read.
        return SurveyBook(-1, source.Start, encoding, request.StopRequested, source.StartIsWhole);
    return SurveyBook(source.Descriptor, source.Start, encoding, request.StopRequested);
}

// One run of DivideFile: the open source, the piece being written and how
// the job has gone so far. result_.LineNumber counts the whole lines handed
// to the pieces, held ones among them.
class DivisionJob {
public:
    explicit DivisionJob(const TDivisionRequest& request)
        : request_(request), starts_(request.Rule, LookAtBook(request)),
          titles_(request.Naming.Titles && (!request.DryRun || request.NamePieces)),
          sizeLimited_(request.MaxPieceBytes != 0), countsBytes_(sizeLimited_ || request.DryRun),
          headBytes_(HeadBytesFor(request, starts_.HeadBytes(), titles_)),
          head_(new char[std::max<std::size_t>(headBytes_, 1)]),
          lineEnd_(LineEndOf(request.Rule.Encoding)),
          pieceStart_(request.SourceByteOrderMarkBytes > 0 ? ByteOrderMark(request.Rule.Encoding)
                                                           : std::string_view()) {
        writer_.SetLineEnd(lineEnd_);
        writer_.SetPieceStart(pieceStart_);
        if (!request.OutputEncoding.empty())
            outputError_ = ConvertPieces(request.OutputEncoding);
        if (titles_) {
            title_.emplace(request.Rule.Encoding, request.Naming.TitleEncoding);
            held_.reset(new char[TitleSearchBytes]);
        }
        if (request_.Progress) {
            lastProgress_ = CoarseMilliseconds();
            reader_.CallAfterEveryBlock([this] {
                if (CoarseMilliseconds() - lastProgress_ >= ProgressIntervalMs)
                    ReportProgress();
            });
        }
    }

    // Tells Progress how far the job has come; nothing when no one listens.
    void ReportProgress() {
        if (!request_.Progress)
            return;
        lastProgress_ = CoarseMilliseconds();
        request_.Progress({.BytesRead = reader_.BytesConsumed(),
                           .TotalBytes = reader_.SourceSize(),
                           .PieceCount = result_.PieceCount});
    }

    TDivisionResult Run() {
        if (starts_.PatternError())
            return Stop(TDivisionStatus::PatternInvalid);
        if (const int error = starts_.EncodingErrorCode())
            return Stop(TDivisionStatus::EncodingUnavailable, error);
        if (outputError_ != 0)
            return Stop(TDivisionStatus::EncodingUnavailable, outputError_);
        if (const int code = starts_.PatternErrorCode()) // no match can be made
            return Stop(TDivisionStatus::PatternFailed, code);
        const TOpenSource& source = request_.OpenSource;
        if (source.Descriptor >= 0)
            reader_.ReadFrom(source.Descriptor, source.Start, source.StartReadError);
        else
            reader_.Open(request_.SourcePath.c_str());
        reader_.ReadAs(request_.Rule.Encoding, request_.SourceByteOrderMarkBytes);
        reader_.StopWhen(request_.StopRequested);
        if (reader_.Failed())
            return Stop(TDivisionStatus::SourceUnreadable, reader_.ErrorCode());
        if (!BeginPiece(1))
            return result_;

        for (;;) {
            if (request_.StopRequested &&
                request_.StopRequested->load(std::memory_order_relaxed) != 0) {
                StopJob(TDivisionStatus::Interrupted);
                return result_;
            }
            lineStart_ = reader_.BytesConsumed();
            const TLineRun run = reader_.ReadRun();
            if (run.End == TRunEnd::LineFeed ||
                (run.End == TRunEnd::EndOfText && !run.Text.empty())) {
                // The whole line in one run, as most lines come; a last line
                // without line end gets one.
                const std::uint64_t bytes = WrittenLineBytes(run.Text.size());
                const TLineFate fate = BeginLine(run.Text, false, bytes);
                if (fate == TLineFate::Stop)
                    return result_;
                if (fate == TLineFate::Write) {
                    if (!request_.DryRun)
                        writer_.WriteLine(run.Text.data(), run.Text.size());
                    if (!LineWritten(bytes))
                        return result_;
                }
            } else if (run.End == TRunEnd::LineGoesOn) {
                if (!CopyLongLine(run))
                    return result_;
            } else if (run.End == TRunEnd::ReadFailed || run.End == TRunEnd::Stopped) {
                StopAtRead(run.End, TPieceEnd::Stopped);
                return result_;
            }
            if (reader_.AtEnd())
                break;
        }
        if (piece_ == TPieceState::Untitled && !NameHeldPiece({}))
            return result_;
        if (announcing_) // an empty source makes one empty piece
            Announce({}, false, 0);
        if (reader_.HasOddFinalByte())
            KeepOddFinalByte();
        static_cast<void>(ClosePiece(TPieceEnd::Complete)); // a failure is in result_ already
        return result_;
    }

private:
    // The bytes a line of text of `length` bytes takes in a piece.
    std::uint64_t WrittenLineBytes(std::size_t length) const {
        return static_cast<std::uint64_t>(length) + lineEnd_.size();
    }

    // A UTF-16 text that ended inside a code unit: its odd byte ends the
    // last piece as it is, after the last line's line end.
    void KeepOddFinalByte() {
        result_.OddFinalByte = true;
        const char odd = reader_.FinalByte();
        if (!request_.OutputEncoding.empty() && !request_.DryRun) {
            // No character: it does not convert.
            result_.UnconvertedBytes.assign(1, odd);
            Stop(TDivisionStatus::CharacterNotConverted, EILSEQ);
            return;
        }
        if (!request_.DryRun)
            writer_.WriteBytes(&odd, 1);
        ++pieceBytes_;
    }

    // Has the writer convert every line into the encoding iconv names, with
    // CR LF and, for UTF-16, the byte order mark in it: 0, or why it cannot
    // (errno).
    int ConvertPieces(const std::string& output) {
        const std::optional<TSourceEncoding> known = SourceEncodingNamed(output);
        const bool wide = known && CodeUnitBytes(*known) == 2;
        // UTF-16 without a byte order is written little-endian, as Windows does.
        const char* const to =
            wide ? (*known == TSourceEncoding::Utf16Be ? "UTF-16BE" : "UTF-16LE") : output.c_str();
        const std::optional<std::string> lineEnd = ConvertWholeText("\r\n", to, "UTF-8");
        if (!lineEnd || !writer_.ConvertText(to, IconvName(request_.Rule.Encoding)))
            return errno != 0 ? errno : EINVAL;
        outputLineEnd_ = *lineEnd;
        writer_.SetLineEnd(outputLineEnd_);
        const TSourceEncoding markOf = std::string_view(to) == "UTF-16BE"
                                           ? TSourceEncoding::Utf16Be
                                           : TSourceEncoding::Utf16Le;
        writer_.SetPieceStart(wide ? ByteOrderMark(markOf) : std::string_view());
        return 0;
    }

    // Where the held line that begins at `from` ends: at the LF code unit
    // that follows it.
    std::size_t HeldLineEnd(std::string_view held, std::size_t from) const {
        const std::string_view lf = lineEnd_.substr(lineEnd_.size() / 2);
        for (std::size_t at = from;; at += lf.size())
            if (held.compare(at, lf.size(), lf) == 0)
                return at;
    }

    // The bytes of a long line gathered before its start is tested: as many
    // as the test of its start needs, as PieceFound shows, as a title search
    // holds, and as a MaxPieceBytes needs to tell whether it fits.
    static std::size_t HeadBytesFor(const TDivisionRequest& request, std::size_t testBytes,
                                    bool titles) {
        std::size_t bytes = testBytes;
        if (request.PieceFound || request.ProseHeadingFound)
            bytes = std::max(bytes, HeadShownBytes);
        if (titles)
            bytes = std::max(bytes, TitleSearchBytes);
        if (request.MaxPieceBytes != 0)
            bytes = std::max(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(
                                        request.MaxPieceBytes, LongLineMeasuredBytes)) +
                                        1);
        return bytes;
    }

    TDivisionResult Stop(TDivisionStatus status, int errorCode = 0) {
        result_.Status = status;
        result_.ErrorCode = errorCode;
        return result_;
    }

    // Tells whether the line whose text begins with head begins a piece,
    // starts that piece, and says what becomes of the line. lineBytes: the
    // bytes the line takes in a piece; 0 when not known, as of a line longer
    // than head.
    [[nodiscard]] TLineFate BeginLine(std::string_view head, bool lineGoesOn,
                                      std::uint64_t lineBytes) {
        const TLineStart start = starts_.Test(head, lineGoesOn);
        // Most lines go on in the piece being written and need no more: kept
        // apart from the rest, so that this stays small enough to inline.
        if (start == TLineStart::Within && plainLines_)
            return TLineFate::Write;
        return PlaceLine(start, head, lineGoesOn, lineBytes);
    }

    // BeginLine for a line that begins a piece, may not fit in one, may give
    // its title, or is its first.
    [[nodiscard]] [[gnu::noinline]] TLineFate PlaceLine(TLineStart start, std::string_view head,
                                                        bool lineGoesOn, std::uint64_t lineBytes) {
        if (start == TLineStart::PatternFailed) {
            StopJob(TDivisionStatus::PatternFailed, starts_.PatternErrorCode());
            return TLineFate::Stop;
        }
        if ((start == TLineStart::Begins || sizeLimited_) && result_.LineNumber > 0 &&
            !CutBefore(start == TLineStart::Begins, lineBytes))
            return TLineFate::Stop;
        if (piece_ == TPieceState::Untitled)
            return SeekTitle(head, lineGoesOn, lineBytes);
        if (announcing_)
            Announce(head, lineGoesOn, result_.LineNumber + 1);
        if (request_.ProseHeadingFound && starts_.LastProseReason() != TProseReason::None)
            request_.ProseHeadingFound({.LineNumber = result_.LineNumber + 1,
                                        .Head = head.substr(0, HeadShownBytes),
                                        .LineGoesOn = lineGoesOn || head.size() > HeadShownBytes,
                                        .Reason = starts_.LastProseReason(),
                                        .Detail = starts_.LastProseDetail()});
        return TLineFate::Write;
    }

    // Closes the piece before a line that begins one (at the end of a
    // group) or that does not fit in it, and begins the next. False when
    // the job stops here.
    [[nodiscard]] bool CutBefore(bool begins, std::uint64_t lineBytes) {
        bool newGroup = false;
        if (begins && ++piecesInGroup_ == request_.GroupSize) {
            piecesInGroup_ = 0;
            newGroup = true;
        }
        const bool full = !newGroup && request_.MaxPieceBytes != 0 &&
                          result_.LineNumber > pieceFirstLine_ &&
                          (lineBytes == 0 || pieceBytes_ + lineBytes > request_.MaxPieceBytes);
        if (!newGroup && !full)
            return true;
        if (!ClosePiece(TPieceEnd::Complete))
            return false;
        part_ = newGroup || !request_.SizeCutsAreParts ? 1 : part_ + 1;
        return BeginPiece(result_.PieceCount + 1);
    }

    // The line comes while the piece's title is looked for: one with text
    // gives it, and the piece is named and opened; a blank one is held
    // while the held lines fit in TitleSearchBytes, and ends the search
    // when they would not.
    [[nodiscard]] TLineFate SeekTitle(std::string_view head, bool lineGoesOn,
                                      std::uint64_t lineBytes) {
        const std::string_view title = title_->Make(head);
        if (title.empty() && lineBytes != 0 && pieceBytes_ + lineBytes <= TitleSearchBytes) {
            // Each held line is ended by its LF code unit, which takes no
            // more room than the line end it is written with.
            const std::string_view lf = lineEnd_.substr(lineEnd_.size() / 2);
            std::memcpy(held_.get() + heldLength_, head.data(), head.size());
            heldLength_ += head.size();
            std::memcpy(held_.get() + heldLength_, lf.data(), lf.size());
            heldLength_ += lf.size();
            ++result_.LineNumber;
            pieceBytes_ += lineBytes;
            return TLineFate::Held;
        }
        if (!NameHeldPiece(title))
            return TLineFate::Stop;
        if (announcing_)
            Announce(head, lineGoesOn, result_.LineNumber + 1);
        return TLineFate::Write;
    }

    // Ends the search for the piece's title with this title (empty: none):
    // names and opens the piece and writes the lines held. The piece's first
    // line is reported here when it was held. False when the job stops.
    [[nodiscard]] bool NameHeldPiece(std::string_view title) {
        piece_ = TPieceState::None; // named below, or not at all
        NoteWhetherLinesArePlain();
        groupTitle_.assign(title);
        titleOfPiece_.assign(title);
        if (!NamePieceOpened(result_.PieceCount + 1))
            return false;
        if (heldLength_ == 0)
            return true;
        const std::string_view held(held_.get(), heldLength_);
        Announce(held.substr(0, HeldLineEnd(held, 0)), false, pieceFirstLine_ + 1);
        if (request_.DryRun)
            return true;
        for (std::size_t from = 0; from < held.size();) {
            const std::size_t end = HeldLineEnd(held, from);
            writer_.WriteLine(held.data() + from, end - from);
            from = end + lineEnd_.size() / 2;
        }
        return !writer_.Failed() || ClosePiece(TPieceEnd::WriteFailed);
    }

    // Reports the piece just named, at its first line.
    void Announce(std::string_view head, bool lineGoesOn, std::int64_t firstLine) {
        announcing_ = false;
        NoteWhetherLinesArePlain();
        if (request_.PieceFound)
            request_.PieceFound({.Number = result_.PieceCount,
                                 .Name = result_.PieceName,
                                 .FirstLine = firstLine,
                                 .Head = head.substr(0, HeadShownBytes),
                                 .LineGoesOn = lineGoesOn || head.size() > HeadShownBytes,
                                 .FirstLineOffset = pieceFirstOffset_});
    }

    // A line that does not lie whole in one run: it crosses a block end, or
    // is longer than a block. Its first bytes (as many as the test of its
    // start needs) are gathered in head_; the rest goes to the piece run by
    // run, so no buffer grows with it.
    [[nodiscard]] bool CopyLongLine(TLineRun run) {
        char* const head = head_.get();
        std::size_t headLength = 0;
        while (headLength < headBytes_) {
            const std::size_t taken = std::min(headBytes_ - headLength, run.Text.size());
            std::memcpy(head + headLength, run.Text.data(), taken);
            headLength += taken;
            run.Text.remove_prefix(taken);
            if (headLength == headBytes_ || run.End != TRunEnd::LineGoesOn)
                break;
            run = reader_.ReadRun();
        }
        if (run.End == TRunEnd::ReadFailed || run.End == TRunEnd::Stopped) {
            StopAtRead(run.End, TPieceEnd::Stopped); // nothing of the line was written
            return false;
        }
        // Past the head, the line goes on unless its end came with the head.
        const bool lineGoesOn = !run.Text.empty() || run.End == TRunEnd::LineGoesOn;
        if (!lineGoesOn && run.End == TRunEnd::EndOfText && !LastLineHeld())
            return true;
        const TLineFate fate = BeginLine({head, headLength}, lineGoesOn,
                                         lineGoesOn ? 0 : WrittenLineBytes(headLength));
        if (fate != TLineFate::Write)
            return fate == TLineFate::Held;

        const bool write = !request_.DryRun;
        if (write) {
            writer_.MarkLineStart();
            writer_.WritePart(head, headLength);
        }
        std::uint64_t textLength = headLength;
        for (;;) {
            if (write)
                writer_.WritePart(run.Text.data(), run.Text.size());
            textLength += run.Text.size();
            if (run.End != TRunEnd::LineGoesOn || writer_.Failed())
                break;
            run = reader_.ReadRun();
        }
        if (run.End == TRunEnd::ReadFailed || run.End == TRunEnd::Stopped) {
            StopAtRead(run.End, write ? TPieceEnd::StoppedInLine : TPieceEnd::Stopped);
            return false;
        }
        if (run.End == TRunEnd::LineFeed || textLength > 0 || LastLineHeld()) {
            if (write)
                writer_.WriteLineEnd();
            return LineWritten(WrittenLineBytes(textLength));
        }
        return true;
    }

    // Whether the text that just ended held a last line, one without line
    // end: bytes of it were read, even when its text is empty (a NUL begins
    // it). Nothing read since the last line end is no line.
    bool LastLineHeld() const { return reader_.BytesConsumed() > lineStart_; }

    // Whether a line within the piece needs nothing but writing: no size to
    // keep, no title to look for, no piece to report.
    void NoteWhetherLinesArePlain() {
        plainLines_ = !sizeLimited_ && piece_ != TPieceState::Untitled && !announcing_ &&
                      !request_.ProseHeadingFound;
    }

    // Counts a line handed to the piece, of `bytes` as written, unless the
    // piece failed.
    [[nodiscard]] bool LineWritten(std::uint64_t bytes) {
        if (writer_.Failed())
            return ClosePiece(TPieceEnd::WriteFailed);
        ++result_.LineNumber;
        if (countsBytes_)
            pieceBytes_ += bytes;
        return true;
    }

    // Begins piece n at the line now read (the source's first, for piece
    // 1). It is named and opened at once unless its title is yet to be
    // found: a group's first piece's with Naming.Titles.
    [[nodiscard]] bool BeginPiece(std::int64_t n) {
        pieceFirstLine_ = result_.LineNumber;
        pieceFirstOffset_ = lineStart_;
        pieceBytes_ = pieceStart_.size();
        heldLength_ = 0;
        if (titles_ && part_ == 1) {
            piece_ = TPieceState::Untitled;
            NoteWhetherLinesArePlain();
            return true;
        }
        titleOfPiece_.clear();
        if (titles_ && !groupTitle_.empty())
            titleOfPiece_.append(groupTitle_)
                .append(" (")
                .append(std::to_string(part_))
                .append(")");
        return NamePieceOpened(n);
    }

    // Opens piece n under its name, unless that name is the source itself.
    // A dry run only names it, and stops where the open would fail; one
    // that names no piece only counts it. When it stops, the pieces hold the
    // lines before this one.
    [[nodiscard]] bool NamePieceOpened(std::int64_t n) {
        if (!request_.DryRun || request_.NamePieces) {
            const int failure = NamePiece(n);
            if (failure != 0 || result_.Status == TDivisionStatus::PieceIsSource) {
                if (failure != 0)
                    Stop(TDivisionStatus::PieceNotWritten, failure);
                result_.LineNumber = pieceFirstLine_; // lines held are not in a piece
                return false;
            }
        }
        piece_ = TPieceState::Open;
        result_.PieceCount = n;
        announcing_ = true;
        NoteWhetherLinesArePlain();
        ReportProgress();
        return true;
    }

    // Names piece n, and opens it unless this is a dry run: 0, or why the
    // open failed or would fail (errno). With the source at the name, the
    // result says PieceIsSource.
    [[nodiscard]] int NamePiece(std::int64_t n) {
        const bool dryRun = request_.DryRun;
        const TPieceNaming& naming = request_.Naming;
        const std::string numbered =
            NumberedPieceName(request_.TargetBase, n, naming, titleOfPiece_);
        result_.PieceName = numbered;
        // A numbered name is only ever created, never opened: one taken when
        // it is looked at, or by the time of the open, is left alone.
        bool taken = false;
        if (dryRun) {
            const int failure = WhyNotOpened(numbered, true);
            taken = failure == EEXIST;
            if (!taken)
                return failure;
        } else {
            taken =
                NameTaken(numbered) || (!writer_.Open(numbered.c_str(), true) && !writer_.Failed());
            if (!taken)
                return writer_.Failed() ? writer_.ErrorCode() : 0;
        }

        result_.PieceName = MarkedName(request_.TargetBase, n, naming, titleOfPiece_);
        // Only a marked name was taken before, so only it can be the source.
        if (reader_.HasIdentity() && NamesFile(result_.PieceName, reader_.Identity())) {
            Stop(TDivisionStatus::PieceIsSource);
            return 0;
        }
        if (dryRun)
            return WhyNotOpened(result_.PieceName, false);
        return writer_.Open(result_.PieceName.c_str()) ? 0 : writer_.ErrorCode();
    }

    // Whether the piece holds a whole line: one handed to it (held ones too)
    // and, when written, not cut back.
    bool HoldsWholeLine() const { return result_.LineNumber > pieceFirstLine_; }

    // Closes the piece being written, the one place that does, for the
    // reason given: a piece whose title was still looked for is named and
    // its lines written first, unless the job stops before it holds a whole
    // line (it is only forgotten then); the line being written is taken
    // back when the job stops inside it; the file is closed and the close
    // checked. A piece whose write or close failed is cut back to its last
    // whole line (the writer does that) and the line count goes back with
    // it. A piece the job stops or fails before it holds a whole line is
    // removed and no longer counted (one that cannot be removed stays
    // counted); a complete one is kept even empty (an empty source's).
    // PieceClosed hears of each piece kept. False when the piece failed,
    // with the result saying why (PieceNotWritten).
    [[nodiscard]] bool ClosePiece(TPieceEnd end) {
        const bool stopping = end == TPieceEnd::Stopped || end == TPieceEnd::StoppedInLine;
        if (piece_ == TPieceState::Untitled) {
            if (stopping && !HoldsWholeLine()) {
                piece_ = TPieceState::None; // no line comes after: nothing to name
                return true;
            }
            if (!NameHeldPiece({}))
                return false; // it failed, and was closed there
        }
        if (piece_ != TPieceState::Open)
            return true;
        piece_ = TPieceState::None;

        const bool write = !request_.DryRun;
        // Nothing of a line cut short stays in the piece. When it cannot be
        // taken back the piece ends inside a line, and the result says why,
        // unless the piece goes as a whole.
        if (end == TPieceEnd::StoppedInLine && write && !writer_.TakeBackLine() && HoldsWholeLine())
            result_.CutErrorCode = writer_.CutErrorCode();
        if (write)
            writer_.Close(); // after a failed write it only closes the file
        // A piece the job stops before it holds a whole line goes, and so
        // does its close's outcome.
        const bool goes = stopping && !HoldsWholeLine();
        const bool failed = !goes && (end == TPieceEnd::WriteFailed || (write && writer_.Failed()));
        if (failed) {
            result_.LineNumber = pieceFirstLine_ + static_cast<std::int64_t>(writer_.LineEnds());
            result_.UnconvertedBytes.assign(writer_.Unconverted());
            Stop(result_.UnconvertedBytes.empty() ? TDivisionStatus::PieceNotWritten
                                                  : TDivisionStatus::CharacterNotConverted,
                 writer_.ErrorCode());
            result_.CutErrorCode = writer_.CutErrorCode();
        }
        if (goes || (failed && !HoldsWholeLine())) {
            if (request_.DryRun || ::unlink(result_.PieceName.c_str()) == 0)
                --result_.PieceCount;
        } else if (!failed && request_.PieceClosed) {
            request_.PieceClosed(result_.PieceName, write ? writer_.BytesWritten() : pieceBytes_);
        }
        return !failed;
    }

    // The job stops, and closes the piece for the reason given (see
    // ClosePiece); the result says why it stopped, unless the piece failed.
    void StopJob(TDivisionStatus status, int errorCode = 0, TPieceEnd end = TPieceEnd::Stopped) {
        if (ClosePiece(end))
            Stop(status, errorCode);
    }

    // A read failed, or a stop was asked for while a read waited.
    void StopAtRead(TRunEnd run, TPieceEnd end) {
        if (run == TRunEnd::Stopped)
            StopJob(TDivisionStatus::Interrupted, 0, end);
        else
            StopJob(TDivisionStatus::SourceReadFailed, reader_.ErrorCode(), end);
    }

    const TDivisionRequest& request_;
    TPieceStarts starts_;
    const bool titles_;      // pieces are named with their titles
    const bool sizeLimited_; // MaxPieceBytes holds pieces to a size
    // pieceBytes_ counts every line: a size is kept or a dry run tells it.
    // Otherwise it counts only lines held, and the writer counts the rest.
    const bool countsBytes_;
    const std::size_t headBytes_;       // the head of a long line gathered for starts_
    std::unique_ptr<char[]> head_;      // headBytes_ bytes, so no line needs more
    const std::string_view lineEnd_;    // CR LF in the source's code units
    const std::string_view pieceStart_; // the byte order mark each piece begins with
    std::string outputLineEnd_;         // CR LF in the OutputEncoding
    int outputError_ = 0;               // why the OutputEncoding cannot be written (errno)
    bool announcing_ = false;           // the piece last opened is not yet reported
    bool plainLines_ = false;           // see NoteWhetherLinesArePlain
    TTextLineReader reader_;
    TTextLineWriter writer_;
    TDivisionResult result_;
    std::int64_t pieceFirstLine_ = 0;    // result_.LineNumber when the piece was begun
    std::uint64_t pieceFirstOffset_ = 0; // where the piece's first line starts in the source
    std::uint64_t pieceBytes_ = 0;   // the bytes of the piece's lines as written; see countsBytes_
    std::int64_t piecesInGroup_ = 0; // the pieces Way began in this group, before this one
    std::int64_t part_ = 1;          // the piece's place among the parts of its group
    std::optional<TPieceTitle> title_;      // makes titles, with titles_
    TPieceState piece_ = TPieceState::None; // the piece being written
    std::unique_ptr<char[]> held_;          // the lines held meanwhile, each ended by an LF
    std::size_t heldLength_ = 0;            // bytes in held_
    std::string groupTitle_;                // the title of the piece's group; empty for none
    std::string titleOfPiece_;              // what the piece's name holds of it
    std::uint64_t lineStart_ = 0;           // the offset of the line being read
    std::int64_t lastProgress_ = 0;         // when Progress was last told, in CoarseMilliseconds
};

} // namespace

TDivisionResult DivideFile(const TDivisionRequest& request) {
    DivisionJob job(request);
    TDivisionResult result = job.Run();
    job.ReportProgress(); // the final figures, however the job ended
    return result;
}

} // namespace tarnu
