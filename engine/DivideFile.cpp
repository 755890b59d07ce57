#include "DivideFile.h"

#include "TextLineReader.h"
#include "TextLineWriter.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

namespace {

// Progress is told at least this often while the job works.
constexpr std::int64_t ProgressIntervalMs = 100;

// A clock that costs next to nothing to read; its steps of a few
// milliseconds are fine enough for progress.
std::int64_t CoarseMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool NamesFile(const std::string& name, const FileIdentity& file) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == file;
}

// Anything at the name takes it: a file, a folder, a link wherever it leads.
bool NameTaken(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

std::string NumberedName(const std::string& targetBase, std::int32_t n) {
    return targetBase + std::to_string(n);
}

std::string MarkedName(const std::string& targetBase, std::int32_t n) {
    return NumberedName(targetBase, n) + '@';
}

} // namespace

std::string PieceName(const std::string& targetBase, std::int32_t n) {
    std::string name = NumberedName(targetBase, n);
    return NameTaken(name) ? MarkedName(targetBase, n) : name;
}

namespace {

// One run of DivideFile: the open source, the piece being written and how
// the job has gone so far. result_.LineNumber counts the whole lines handed
// to the pieces.
class DivisionJob {
public:
    explicit DivisionJob(const TDivisionRequest& request)
        : request_(request), marker_(request.Marker),
          // The marker test looks at no more than a line buffer's worth of
          // a line, so a longer marker matches no line.
          markerCanMatch_(!marker_.empty() && marker_.size() <= MaxLineLength) {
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
            if (request_.StopRequested && *request_.StopRequested != 0) {
                StopWithoutCutLine(TRunEnd::Stopped);
                return result_;
            }
            const TLineRun run = reader_.ReadRun();
            if (run.End == TRunEnd::LineFeed ||
                (run.End == TRunEnd::EndOfText && !run.Text.empty())) {
                // The whole line in one run, as most lines come; a last line
                // without line end gets one.
                if (IsMarkerLine(run.Text) && !StartPiece())
                    return result_;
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
        ClosePiece();
        return result_;
    }

private:
    TDivisionResult Stop(TDivisionStatus status, int errorCode = 0) {
        result_.Status = status;
        result_.ErrorCode = errorCode;
        return result_;
    }

    // The text ends at the line's first NUL, so a NUL among the marker's
    // first bytes keeps a line from being a marker line. Looking at the
    // first byte before all of them spares most lines a call to memcmp.
    bool IsMarkerLine(std::string_view text) const {
        return markerCanMatch_ && !text.empty() && text.front() == marker_.front() &&
               text.starts_with(marker_);
    }

    // A line that does not lie whole in one run: it crosses a block end, or
    // is longer than a block. Its first bytes are gathered for the marker
    // test; the rest goes to the piece run by run, so no buffer grows with it.
    bool CopyLongLine(TLineRun run) {
        char head[LineBufferSize];
        std::size_t headLength = 0;
        while (markerCanMatch_ && headLength < marker_.size()) {
            const std::size_t taken = std::min(marker_.size() - headLength, run.Text.size());
            std::memcpy(head + headLength, run.Text.data(), taken);
            headLength += taken;
            run.Text.remove_prefix(taken);
            if (headLength == marker_.size() || run.End != TRunEnd::LineGoesOn)
                break;
            run = reader_.ReadRun();
        }
        if (run.End == TRunEnd::ReadFailed || run.End == TRunEnd::Stopped) {
            StopWithoutCutLine(run.End);
            return false;
        }
        if (IsMarkerLine({head, headLength}) && !StartPiece())
            return false;

        writer_.MarkLineStart();
        writer_.WritePart(head, headLength);
        std::uint64_t textLength = headLength;
        for (;;) {
            writer_.WritePart(run.Text.data(), run.Text.size());
            textLength += run.Text.size();
            if (run.End != TRunEnd::LineGoesOn || writer_.Failed())
                break;
            run = reader_.ReadRun();
        }
        if (run.End == TRunEnd::ReadFailed || run.End == TRunEnd::Stopped) {
            // Nothing of a line cut short stays in the piece.
            writer_.TakeBackLine();
            StopWithoutCutLine(run.End);
            return false;
        }
        // An empty text at the end of the source is not a line.
        if (run.End == TRunEnd::LineFeed || textLength > 0) {
            writer_.WriteLineEnd();
            return LineWritten();
        }
        return true;
    }

    // Counts a line handed to the piece, unless the piece failed.
    bool LineWritten() {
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
    // it out of the count. One that cannot be removed stays counted.
    void RemovePiece() {
        if (::unlink(result_.PieceName.c_str()) == 0)
            --result_.PieceCount;
    }

    // Called at every marker line; from the second line on, a marker line
    // closes the piece and opens the next.
    bool StartPiece() {
        return result_.LineNumber == 0 || (ClosePiece() && OpenPiece(result_.PieceCount + 1));
    }

    // Opens piece n under its name, unless that name is the source itself.
    bool OpenPiece(std::int32_t n) {
        pieceFirstLine_ = result_.LineNumber;
        result_.PieceName = NumberedName(request_.TargetBase, n);
        // A numbered name is only ever created, never opened: one taken when
        // PieceName looks, or by the time of the open, is left alone.
        if (NameTaken(result_.PieceName) ||
            (!writer_.Open(result_.PieceName.c_str(), true) && !writer_.Failed())) {
            result_.PieceName = MarkedName(request_.TargetBase, n);
            // Only a marked name was taken before, so only it can be the source.
            if (reader_.HasIdentity() && NamesFile(result_.PieceName, reader_.Identity())) {
                Stop(TDivisionStatus::PieceIsSource);
                return false;
            }
            writer_.Open(result_.PieceName.c_str());
        }
        if (writer_.Failed()) {
            Stop(TDivisionStatus::PieceNotWritten, writer_.ErrorCode());
            return false;
        }
        result_.PieceCount = n;
        ReportProgress();
        return true;
    }

    bool ClosePiece() {
        writer_.Close();
        if (writer_.Failed()) {
            PieceFailed();
            return false;
        }
        if (request_.PieceClosed)
            request_.PieceClosed(result_.PieceName, writer_.BytesWritten());
        return true;
    }

    // A read failed, or a stop was asked for: the pieces keep the whole
    // lines before it, and a piece begun without a whole line is removed.
    void StopWithoutCutLine(TRunEnd end) {
        if (result_.LineNumber == pieceFirstLine_) {
            writer_.Close(); // nothing of it is kept, so neither is its outcome
            RemovePiece();
        } else if (!ClosePiece()) {
            return;
        }
        if (end == TRunEnd::Stopped)
            Stop(TDivisionStatus::Interrupted);
        else
            Stop(TDivisionStatus::SourceReadFailed, reader_.ErrorCode());
    }

    const TDivisionRequest& request_;
    const std::string_view marker_;
    const bool markerCanMatch_;
    TTextLineReader reader_;
    TTextLineWriter writer_;
    TDivisionResult result_;
    std::int64_t pieceFirstLine_ = 0; // result_.LineNumber when the piece was opened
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
