#include "DivideFile.h"

#include "TextLineReader.h"
#include "TextLineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

// TargetBase and the number padded with zeros, then `mark` and the suffix.
std::string NameOf(const std::string& targetBase, std::int64_t n, const TPieceNaming& naming,
                   std::string_view mark) {
    const std::string digits = std::to_string(n);
    const std::size_t wanted = naming.Digits > 0 ? static_cast<std::size_t>(naming.Digits) : 0;
    const std::size_t zeros = std::max(digits.size(), wanted) - digits.size();
    std::string name = targetBase;
    name.append(zeros, '0').append(digits).append(mark).append(naming.Suffix);
    return name;
}

std::string MarkedName(const std::string& targetBase, std::int64_t n, const TPieceNaming& naming) {
    return NameOf(targetBase, n, naming, "@");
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
                              const TPieceNaming& naming) {
    return NameOf(targetBase, n, naming, {});
}

std::string PieceName(const std::string& targetBase, std::int64_t n, const TPieceNaming& naming) {
    std::string name = NumberedPieceName(targetBase, n, naming);
    return NameTaken(name) ? MarkedName(targetBase, n, naming) : name;
}

namespace {

// What the chapter rule learns of the book before the division, from a
// first look (SurveyBook) at the file, or at SourceStart and, when
// SourceDescriptor is a regular file, the rest of it. Nothing for the other
// ways.
TBookHeadings LookAtBook(const TDivisionRequest& request) {
    if (request.Way != TPieceWay::Chapters)
        return {};
    if (request.SourceDescriptor < 0)
        return SurveyBook(request.SourcePath.c_str(), request.Encoding, request.StopRequested);
    if (request.SourceStartReadError != 0 || request.SourceStartIsWhole)
        // The text ends after SourceStart: the end of it, or a failing read.
        return SurveyBook(-1, request.SourceStart, request.Encoding, request.StopRequested,
                          request.SourceStartIsWhole);
    return SurveyBook(request.SourceDescriptor, request.SourceStart, request.Encoding,
                      request.StopRequested);
}

// One run of DivideFile: the open source, the piece being written and how
// the job has gone so far. result_.LineNumber counts the whole lines handed
// to the pieces.
class DivisionJob {
public:
    explicit DivisionJob(const TDivisionRequest& request)
        : request_(request), starts_({.Way = request.Way,
                                      .Marker = request.Marker,
                                      .Pattern = request.Pattern,
                                      .Encoding = request.Encoding,
                                      .PatternOnBytes = request.PatternOnBytes,
                                      .Book = LookAtBook(request)}),
          headBytes_(request.PieceFound || request.ProseHeadingFound
                         ? std::max(starts_.HeadBytes(), HeadShownBytes)
                         : starts_.HeadBytes()),
          head_(new char[std::max<std::size_t>(headBytes_, 1)]) {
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
        if (request_.SourceDescriptor >= 0)
            reader_.ReadFrom(request_.SourceDescriptor, request_.SourceStart,
                             request_.SourceStartReadError);
        else
            reader_.Open(request_.SourcePath.c_str());
        reader_.StopWhen(request_.StopRequested);
        if (reader_.Failed())
            return Stop(TDivisionStatus::SourceUnreadable, reader_.ErrorCode());
        if (!OpenPiece(1))
            return result_;

        for (;;) {
            if (request_.StopRequested &&
                request_.StopRequested->load(std::memory_order_relaxed) != 0) {
                StopBetweenLines(TDivisionStatus::Interrupted);
                return result_;
            }
            lineStart_ = reader_.BytesConsumed();
            const TLineRun run = reader_.ReadRun();
            if (run.End == TRunEnd::LineFeed ||
                (run.End == TRunEnd::EndOfText && !run.Text.empty())) {
                // The whole line in one run, as most lines come; a last line
                // without line end gets one.
                if (!BeginLine(run.Text, false))
                    return result_;
                if (!request_.DryRun)
                    writer_.WriteLine(run.Text.data(), run.Text.size());
                if (!LineWritten())
                    return result_;
            } else if (run.End == TRunEnd::LineGoesOn) {
                if (!CopyLongLine(run))
                    return result_;
            } else if (run.End == TRunEnd::ReadFailed || run.End == TRunEnd::Stopped) {
                StopWithoutCutLine(run.End);
                return result_;
            }
            if (reader_.AtEnd())
                break;
        }
        if (announcing_) // an empty source makes one empty piece
            Announce({}, false, 0);
        static_cast<void>(ClosePiece()); // a failure is in result_ already
        return result_;
    }

private:
    TDivisionResult Stop(TDivisionStatus status, int errorCode = 0) {
        result_.Status = status;
        result_.ErrorCode = errorCode;
        return result_;
    }

    // Tells whether the line whose text begins with head begins a piece,
    // and starts that piece. False when the job stops here.
    [[nodiscard]] bool BeginLine(std::string_view head, bool lineGoesOn) {
        const TLineStart start = starts_.Test(head, lineGoesOn);
        if (start == TLineStart::PatternFailed) {
            StopBetweenLines(TDivisionStatus::PatternFailed);
            return false;
        }
        if (start == TLineStart::Begins && !StartPiece())
            return false;
        if (announcing_)
            Announce(head, lineGoesOn, result_.LineNumber + 1);
        if (request_.ProseHeadingFound && starts_.LastProseReason() != TProseReason::None)
            request_.ProseHeadingFound({.LineNumber = result_.LineNumber + 1,
                                        .Head = head.substr(0, HeadShownBytes),
                                        .LineGoesOn = lineGoesOn || head.size() > HeadShownBytes,
                                        .Reason = starts_.LastProseReason(),
                                        .Detail = starts_.LastProseDetail()});
        return true;
    }

    // Reports the piece just begun, at its first line.
    void Announce(std::string_view head, bool lineGoesOn, std::int64_t firstLine) {
        announcing_ = false;
        if (request_.PieceFound)
            request_.PieceFound({.Number = result_.PieceCount,
                                 .Name = result_.PieceName,
                                 .FirstLine = firstLine,
                                 .Head = head.substr(0, HeadShownBytes),
                                 .LineGoesOn = lineGoesOn || head.size() > HeadShownBytes,
                                 .FirstLineOffset = lineStart_});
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
            StopWithoutCutLine(run.End);
            return false;
        }
        // Past the head, the line goes on unless its end came with the head.
        const bool lineGoesOn = !run.Text.empty() || run.End == TRunEnd::LineGoesOn;
        if (!lineGoesOn && run.End == TRunEnd::EndOfText && !LastLineHeld())
            return true;
        if (!BeginLine({head, headLength}, lineGoesOn))
            return false;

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
            // Nothing of a line cut short stays in the piece. When it cannot
            // be taken back the piece ends inside a line, and the result says
            // why, unless the piece goes as a whole.
            if (write && !writer_.TakeBackLine() && result_.LineNumber > pieceFirstLine_)
                result_.CutErrorCode = writer_.CutErrorCode();
            StopWithoutCutLine(run.End);
            return false;
        }
        if (run.End == TRunEnd::LineFeed || textLength > 0 || LastLineHeld()) {
            if (write)
                writer_.WriteLineEnd();
            return LineWritten();
        }
        return true;
    }

    // Whether the text that just ended held a last line, one without line
    // end: bytes of it were read, even when its text is empty (a NUL begins
    // it). Nothing read since the last line end is no line.
    bool LastLineHeld() const { return reader_.BytesConsumed() > lineStart_; }

    // Counts a line handed to the piece, unless the piece failed.
    [[nodiscard]] bool LineWritten() {
        if (writer_.Failed()) {
            PieceFailed();
            return false;
        }
        ++result_.LineNumber;
        return true;
    }

    // A write or the close of the piece failed: the writer cut it back to
    // its last whole line, and the count goes back with it. A piece left
    // without a whole line is removed.
    void PieceFailed() {
        result_.LineNumber = pieceFirstLine_ + static_cast<std::int64_t>(writer_.LineEnds());
        Stop(TDivisionStatus::PieceNotWritten, writer_.ErrorCode());
        result_.CutErrorCode = writer_.CutErrorCode();
        writer_.Close(); // when still open; the writer has failed already
        if (result_.LineNumber == pieceFirstLine_)
            RemovePiece();
    }

    // Removes the piece being written, which holds no whole line, and takes
    // it out of the count. One that cannot be removed stays counted. A dry
    // run made no file, so it only takes the piece out of the count.
    void RemovePiece() {
        if (request_.DryRun || ::unlink(result_.PieceName.c_str()) == 0)
            --result_.PieceCount;
    }

    // Called at every line that begins a piece; from the second line on,
    // such a line closes the piece and opens the next.
    [[nodiscard]] bool StartPiece() {
        return result_.LineNumber == 0 || (ClosePiece() && OpenPiece(result_.PieceCount + 1));
    }

    // Opens piece n under its name, unless that name is the source itself.
    // A dry run only names it, and stops where the open would fail; one
    // that names no piece only counts it.
    [[nodiscard]] bool OpenPiece(std::int64_t n) {
        pieceFirstLine_ = result_.LineNumber;
        if (!request_.DryRun || request_.NamePieces) {
            if (const int failure = NamePiece(n); failure != 0) {
                Stop(TDivisionStatus::PieceNotWritten, failure);
                return false;
            }
            if (result_.Status == TDivisionStatus::PieceIsSource)
                return false;
        }
        result_.PieceCount = n;
        announcing_ = true;
        ReportProgress();
        return true;
    }

    // Names piece n, and opens it unless this is a dry run: 0, or why the
    // open failed or would fail (errno). With the source at the name, the
    // result says PieceIsSource.
    [[nodiscard]] int NamePiece(std::int64_t n) {
        const bool dryRun = request_.DryRun;
        const std::string numbered = NumberedPieceName(request_.TargetBase, n, request_.Naming);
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

        result_.PieceName = MarkedName(request_.TargetBase, n, request_.Naming);
        // Only a marked name was taken before, so only it can be the source.
        if (reader_.HasIdentity() && NamesFile(result_.PieceName, reader_.Identity())) {
            Stop(TDivisionStatus::PieceIsSource);
            return 0;
        }
        if (dryRun)
            return WhyNotOpened(result_.PieceName, false);
        return writer_.Open(result_.PieceName.c_str()) ? 0 : writer_.ErrorCode();
    }

    [[nodiscard]] bool ClosePiece() {
        if (request_.DryRun)
            return true;
        writer_.Close();
        if (writer_.Failed()) {
            PieceFailed();
            return false;
        }
        if (request_.PieceClosed)
            request_.PieceClosed(result_.PieceName, writer_.BytesWritten());
        return true;
    }

    // The job stops between two lines: the pieces keep the whole lines
    // before it, and a piece begun without a whole line is removed.
    void StopBetweenLines(TDivisionStatus status, int errorCode = 0) {
        if (result_.LineNumber == pieceFirstLine_) {
            if (!request_.DryRun)
                writer_.Close(); // nothing of it is kept, so neither is its outcome
            RemovePiece();
        } else if (!ClosePiece()) {
            return;
        }
        Stop(status, errorCode);
    }

    // A read failed, or a stop was asked for while a read waited.
    void StopWithoutCutLine(TRunEnd end) {
        if (end == TRunEnd::Stopped)
            StopBetweenLines(TDivisionStatus::Interrupted);
        else
            StopBetweenLines(TDivisionStatus::SourceReadFailed, reader_.ErrorCode());
    }

    const TDivisionRequest& request_;
    TPieceStarts starts_;
    const std::size_t headBytes_;  // the head of a long line gathered for starts_
    std::unique_ptr<char[]> head_; // headBytes_ bytes, so no line needs more
    bool announcing_ = false;      // the piece last opened is not yet reported
    TTextLineReader reader_;
    TTextLineWriter writer_;
    TDivisionResult result_;
    std::int64_t pieceFirstLine_ = 0; // result_.LineNumber when the piece was opened
    std::uint64_t lineStart_ = 0;     // the offset of the line being read
    std::int64_t lastProgress_ = 0;   // when Progress was last told, in CoarseMilliseconds
};

} // namespace

TDivisionResult DivideFile(const TDivisionRequest& request) {
    DivisionJob job(request);
    TDivisionResult result = job.Run();
    job.ReportProgress(); // the final figures, however the job ended
    return result;
}

} // namespace tarnu
