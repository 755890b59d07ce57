#include "DivideFile.h"

#include "TextLineReader.h"
#include "TextLineWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace tarnu {

namespace {

bool NamesFile(const std::string& name, const FileIdentity& file) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == file;
}

} // namespace

bool SuffixFitsName(std::string_view suffix) {
    return suffix.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string NumberedPieceName(const std::string& targetBase, std::int32_t n,
                              const TPieceNaming& naming) {
    const std::string digits = std::to_string(n);
    const std::size_t zeros =
        naming.Digits > 0 ? std::max<std::size_t>(digits.size(), naming.Digits) - digits.size() : 0;
    return targetBase + std::string(zeros, '0') + digits + naming.Suffix;
}

std::string PieceName(const std::string& targetBase, std::int32_t n, const TPieceNaming& naming) {
    std::string name = NumberedPieceName(targetBase, n, naming);
    if (FileExists(name))
        name.insert(name.size() - naming.Suffix.size(), 1, '@');
    return name;
}

namespace {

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
                                      .PatternOnBytes = request.PatternOnBytes}),
          headBytes_(request.PieceFound ? std::max(starts_.HeadBytes(), HeadShownBytes)
                                        : starts_.HeadBytes()),
          head_(new char[std::max<std::size_t>(headBytes_, 1)]) {}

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
            if (request_.StopRequested && *request_.StopRequested != 0) {
                if (ClosePiece())
                    Stop(TDivisionStatus::Interrupted);
                return result_;
            }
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
        ClosePiece();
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
    bool BeginLine(std::string_view head, bool lineGoesOn) {
        const TLineStart start = starts_.Test(head, lineGoesOn);
        if (start == TLineStart::PatternFailed) {
            if (ClosePiece())
                Stop(TDivisionStatus::PatternFailed);
            return false;
        }
        if (start == TLineStart::Begins && !StartPiece())
            return false;
        if (announcing_)
            Announce(head, lineGoesOn, result_.LineNumber + 1);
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
                                 .LineGoesOn = lineGoesOn || head.size() > HeadShownBytes});
    }

    // A line that does not lie whole in one run: it crosses a block end, or
    // is longer than a block. Its first bytes (as many as the test of its
    // start needs) are gathered in head_; the rest goes to the piece run by
    // run, so no buffer grows with it.
    bool CopyLongLine(TLineRun run) {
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
        // An empty text at the end of the source is not a line.
        if (headLength == 0 && !lineGoesOn && run.End == TRunEnd::EndOfText)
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
            // Nothing of a line cut short stays in the piece.
            if (write)
                writer_.TakeBackLine();
            StopWithoutCutLine(run.End);
            return false;
        }
        // An empty text at the end of the source is not a line.
        if (run.End == TRunEnd::LineFeed || textLength > 0) {
            if (write)
                writer_.WriteLineEnd();
            return LineWritten();
        }
        return true;
    }

    // Counts a line handed to the piece, unless the piece failed.
    bool LineWritten() {
        if (writer_.Failed()) {
            Stop(TDivisionStatus::PieceNotWritten, writer_.ErrorCode());
            return false;
        }
        ++result_.LineNumber;
        return true;
    }

    // Called at every line that begins a piece; from the second line on,
    // such a line closes the piece and opens the next.
    bool StartPiece() {
        if (request_.PumpEvents)
            request_.PumpEvents();
        return result_.LineNumber == 0 || (ClosePiece() && OpenPiece(result_.PieceCount + 1));
    }

    // Opens piece n under its name, unless that name is the source itself.
    // A dry run only names it.
    bool OpenPiece(std::int32_t n) {
        result_.PieceName = PieceName(request_.TargetBase, n, request_.Naming);
        const bool marked =
            result_.PieceName.size() > request_.TargetBase.size() + request_.Naming.Suffix.size() &&
            result_.PieceName[result_.PieceName.size() - request_.Naming.Suffix.size() - 1] == '@';
        // Only a marked name ("@") was taken before, so only it can be the source.
        if (reader_.HasIdentity() && marked && NamesFile(result_.PieceName, reader_.Identity())) {
            Stop(TDivisionStatus::PieceIsSource);
            return false;
        }
        if (!request_.DryRun) {
            // A numbered name was free when PieceName looked.
            writer_.Open(result_.PieceName.c_str(), !marked);
            if (writer_.Failed()) {
                Stop(TDivisionStatus::PieceNotWritten, writer_.ErrorCode());
                return false;
            }
        }
        result_.PieceCount = n;
        announcing_ = true;
        return true;
    }

    bool ClosePiece() {
        if (request_.DryRun)
            return true;
        writer_.Close();
        if (writer_.Failed()) {
            Stop(TDivisionStatus::PieceNotWritten, writer_.ErrorCode());
            return false;
        }
        if (request_.PieceClosed)
            request_.PieceClosed(result_.PieceName, writer_.BytesWritten());
        return true;
    }

    // A read failed, or a stop was asked for while a read waited: the pieces
    // keep the whole lines before it.
    void StopWithoutCutLine(TRunEnd end) {
        if (!ClosePiece())
            return;
        if (end == TRunEnd::Stopped)
            Stop(TDivisionStatus::Interrupted);
        else
            Stop(TDivisionStatus::SourceReadFailed, reader_.ErrorCode());
    }

    const TDivisionRequest& request_;
    TPieceStarts starts_;
    const std::size_t headBytes_;  // the head of a long line gathered for starts_
    std::unique_ptr<char[]> head_; // headBytes_ bytes, so no line needs more
    bool announcing_ = false;      // the piece last opened is not yet reported
    TTextLineReader reader_;
    TTextLineWriter writer_;
    TDivisionResult result_;
};

} // namespace

TDivisionResult DivideFile(const TDivisionRequest& request) {
    return DivisionJob(request).Run();
}

} // namespace tarnu
