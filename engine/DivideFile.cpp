#include "DivideFile.h"

#include "TextLineIO.h"

#include <cstring>
#include <sys/stat.h>

namespace tarnu {

bool FileExists(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string PieceName(const std::string& targetBase, std::int32_t n) {
    std::string name = targetBase + std::to_string(n);
    if (FileExists(name))
        name += '@';
    return name;
}

namespace {

bool NamesFile(const std::string& name, const FileIdentity& file) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == file;
}

// One run of DivideFile: the open source, the piece being written and how
// the job has gone so far.
class DivisionJob {
public:
    explicit DivisionJob(const TDivisionRequest& request) : request_(request) {}

    TDivisionResult Run() {
        reader_.Open(request_.SourcePath.c_str());
        if (reader_.Failed())
            return Stop(TDivisionStatus::SourceUnreadable);
        if (!OpenPiece(1))
            return result_;

        char line[LineBufferSize] = {};
        const std::string& marker = request_.Marker;
        std::int64_t lineNumber = 0;
        while (!reader_.AtEnd()) {
            const std::string_view text = reader_.ReadLineText(line);
            ++lineNumber;
            if (reader_.Failed() && !reader_.AtEnd()) {
                // Too long for the line buffer: its cut start is not written.
                result_.LineNumber = lineNumber;
                Stop(TDivisionStatus::LineTooLong);
                break;
            }
            // The text ends at the line's first NUL, so a NUL among the
            // marker's first bytes keeps a line from being a marker line.
            if (!marker.empty() && text.size() >= marker.size() && text[0] == marker[0] &&
                std::memcmp(text.data(), marker.data(), marker.size()) == 0) {
                if (request_.PumpEvents)
                    request_.PumpEvents();
                if (lineNumber > 1 && !StartNextPiece())
                    return result_;
            }
            // The line text ends at its first NUL; an empty text at the end
            // of the source is the read that met the end, not a line.
            if (!text.empty())
                writer_.WriteLine(text.data(), text.size());
            else if (!reader_.AtEnd())
                writer_.WriteLineEnd();
            if (writer_.Failed())
                return Stop(TDivisionStatus::PieceNotWritten);
        }
        ClosePiece();
        return result_;
    }

private:
    TDivisionResult Stop(TDivisionStatus status) {
        result_.Status = status;
        return result_;
    }

    // Opens piece n under its name, unless that name is the source itself.
    bool OpenPiece(std::int32_t n) {
        result_.PieceName = PieceName(request_.TargetBase, n);
        // Only a marked name ("@") was taken before, so only it can be the source.
        if (result_.PieceName.back() == '@' && NamesFile(result_.PieceName, reader_.Identity())) {
            Stop(TDivisionStatus::PieceIsSource);
            return false;
        }
        result_.PieceCount = n;
        writer_.Open(result_.PieceName.c_str());
        if (writer_.Failed()) {
            Stop(TDivisionStatus::PieceNotWritten);
            return false;
        }
        return true;
    }

    bool StartNextPiece() { return ClosePiece() && OpenPiece(result_.PieceCount + 1); }

    bool ClosePiece() {
        writer_.Close();
        if (writer_.Failed()) {
            Stop(TDivisionStatus::PieceNotWritten);
            return false;
        }
        return true;
    }

    const TDivisionRequest& request_;
    TTextLineReader reader_;
    TTextLineWriter writer_;
    TDivisionResult result_;
};

} // namespace

TDivisionResult DivideFile(const TDivisionRequest& request) {
    return DivisionJob(request).Run();
}

} // namespace tarnu
