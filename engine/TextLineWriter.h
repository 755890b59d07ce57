#pragma once

// Writes text into piece files with CR LF line ends. Works on bytes only and
// reports trouble through a sticky flag and the system's reason.

#include "engine/CharsetConverter.h"
#include "engine/PosixIO.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnu {

// The writer's buffer holds the bytes of one block as they go to the file,
// each LF as CR LF: room for a block that is all LFs.
inline constexpr std::size_t OutputBufferSize = 2 * FileBlockSize;

// Writes text into one file after another.
//
// Bytes are queued and reach the file only when FileBlockSize of them are
// queued and at Close; each LF reaches the file as CR LF, or as the line end
// SetLineEnd gives. Failed is sticky:
// neither Close nor Open clears it, and nothing is written while it is set.
// A write that fails cuts the file back to the end of its last whole line
// (its last LF), where the file allows it.
class TTextLineWriter {
public:
    TTextLineWriter() = default;
    ~TTextLineWriter(); // closes a held file; the outcome is not reported
    TTextLineWriter(const TTextLineWriter&) = delete;
    TTextLineWriter& operator=(const TTextLineWriter&) = delete;

    // Creates the file, or opens an existing one and cuts it to length 0.
    // A symbolic link at path is never followed, and opening a FIFO without
    // a reader fails rather than waits; once open, writes wait for a slow
    // reader. Fails (and sets Failed) when the file cannot be created or
    // cut, or when the writer still holds a file, which then stays open.
    // mustBeNew: the file is only created, never opened: when anything is at
    // path (a file, a folder, a link), nothing is opened and Failed stays
    // clear. True when the writer now holds the file.
    [[nodiscard]] bool Open(const char* path, bool mustBeNew = false);

    // The bytes a line end is written as: CR LF in the pieces' encoding
    // ("\r\n", or UTF-16's "\r\0\n\0" and "\0\r\0\n"). Every piece's bytes
    // are whole code units of its size, and a line's text never holds it.
    void SetLineEnd(std::string_view lineEnd);

    // Bytes every piece begins with (a byte order mark), queued at each Open
    // that opens a file; none by default.
    void SetPieceStart(std::string_view bytes) { pieceStart_.assign(bytes); }

    // From now on the text given (not the piece start, nor WriteBytes') is
    // converted from one charset into the other, as iconv names them, and
    // written so: a line at a time, or part by part, a character cut between
    // parts waiting for the next. A character that does not convert fails
    // the writer (ErrorCode EILSEQ, and Unconverted says which) and takes
    // back the line it is in, so that the file holds whole lines. False (with
    // errno) when iconv knows no such conversion.
    [[nodiscard]] bool ConvertText(const char* toCharset, const char* fromCharset);

    // The source bytes of the character that did not convert, at most four;
    // empty while every one did.
    std::string_view Unconverted() const { return {unconverted_, unconvertedLength_}; }

    // Queues bytes as they are, unconverted: no LF and no NUL among them.
    void WriteBytes(const char* bytes, std::size_t count);

    // Queues one line end, which reaches the file as CR LF.
    void WriteLineEnd();

    // Queues text known to hold no LF and no NUL, given with its length.
    void WritePart(const char* text, std::size_t length);

    // WritePart, then WriteLineEnd: the division's way to write a line.
    void WriteLine(const char* text, std::size_t length);

    // Marks where the line now being written begins, so that TakeBackLine
    // can remove it again.
    void MarkLineStart();

    // Removes what was written since MarkLineStart, from the buffer and, when
    // part of it was sent, from the file. False when the file cannot be cut
    // back (a FIFO, say); CutErrorCode then says why.
    [[nodiscard]] bool TakeBackLine();

    // Sends the queued bytes and closes the file; the file is closed even
    // when the last write fails. Closing without a held file fails.
    void Close();

    [[nodiscard]] bool Failed() const { return failed_; }

    // Why the writer failed first (errno); 0 while it has not.
    [[nodiscard]] int ErrorCode() const { return errorCode_; }

    // The bytes that reached the file since Open, CR LF counted as two.
    std::uint64_t BytesWritten() const { return bytesSent_; }

    // The line ends queued since Open; after a failed write, those the file
    // keeps.
    std::uint64_t LineEnds() const { return lineEnds_; }

    // Why the file could not be cut back to its last whole line after a
    // failed write or by TakeBackLine (errno); 0 when it was, or when none
    // was tried.
    [[nodiscard]] int CutErrorCode() const { return cutErrorCode_; }

private:
    [[nodiscard]] bool ReserveBuffer();
    [[nodiscard]] bool SendBuffer();
    void CutBackToLineEnd(std::size_t sent);
    void QueueConverted(const char* text, std::size_t length);
    [[nodiscard]] std::size_t QueuePairs(const char* text, std::size_t length);
    void ConversionFailed(const char* at, std::size_t left);
    [[nodiscard]] std::size_t LastLineEndIn(std::size_t size) const;
    [[nodiscard]] std::uint64_t LineEndsIn(std::size_t from, std::size_t to) const;
    void Fail(int reason);

    int fd_ = -1;
    bool failed_ = false;
    int errorCode_ = 0;
    std::unique_ptr<char[]> buffer_; // allocated at the first write, kept across pieces
    std::size_t buffered_ = 0;       // bytes in the buffer, LFs as CR LF
    std::size_t queued_ = 0;         // bytes queued since the last write; below FileBlockSize
    std::uint64_t bytesSent_ = 0;    // bytes that reached the file
    std::uint64_t lineEndSent_ = 0;  // bytes that reached the file up to its last LF
    std::uint64_t lineEnds_ = 0;     // LFs queued since Open
    int cutErrorCode_ = 0;
    char lineEnd_[4] = {'\r', '\n'}; // a line end as written
    std::size_t lineEndBytes_ = 2;
    std::string pieceStart_;      // what every piece begins with
    TCharsetConverter converter_; // the text's conversion, when ConvertText asked for one
    // For a double-byte source into UTF-8: each two-byte character's UTF-8,
    // a length byte first (0: iconv converts it), by lead and trail byte.
    std::unique_ptr<char[][8]> pairs_;
    char carry_[8] = {}; // the bytes of a character cut between two parts
    std::size_t carried_ = 0;
    char unconverted_[4] = {}; // the character that did not convert
    std::size_t unconvertedLength_ = 0;

    struct LineStart {
        std::uint64_t bytesSent;
        std::size_t buffered;
        std::size_t queued;
    } lineStart_{};
};

} // namespace tarnu
