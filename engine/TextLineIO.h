#pragma once

// The engine's two file objects: a reader that delivers a source file as text
// lines, and a writer that puts text into piece files with CR LF line ends.
// Both work on bytes only and report trouble through sticky flags.

#include "LineFeedIndex.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace tarnu {

// The caller's line buffer: at most 299 bytes of line and a terminating NUL.
inline constexpr std::size_t LineBufferSize = 300;
inline constexpr std::size_t MaxLineLength = LineBufferSize - 1;

// Bytes asked of the source per read; size of the writer's output buffer.
inline constexpr std::size_t FileBlockSize = 4096;

// The writer's buffer holds the bytes of one block as they go to the file,
// each LF as CR LF: room for a block that is all LFs.
inline constexpr std::size_t OutputBufferSize = 2 * FileBlockSize;

// Which file an open descriptor or a name refers to.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Reads a file as text, one line per ReadLine.
//
// The text is the file's bytes up to its first 0x1A byte (or a failing read),
// with each CR LF read as LF. Each LF ends a line and belongs to none.
// AtEnd and Failed are sticky: once set, nothing clears them.
class TTextLineReader {
public:
    TTextLineReader() = default;
    ~TTextLineReader();
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // Opens an existing file, read-only. A missing file, a directory or a
    // file that cannot be read leaves the reader Failed.
    void Open(const char* path);

    // Stores the next line, without its line end, NUL-terminated, into a
    // buffer of LineBufferSize bytes and consumes the line end.
    //  - meeting the end of the text sets AtEnd; a call that met it at once
    //    stores an empty line and sets Failed as well;
    //  - a line longer than 299 bytes stores its first 299 bytes, sets Failed
    //    and leaves the rest unread (AtEnd stays false);
    //  - on a reader that is AtEnd or Failed it stores nothing and sets Failed.
    // Returns the length of the line's text: the bytes before its first NUL
    // (0 when nothing was stored).
    std::size_t ReadLine(char* lineBuffer);

    // ReadLine, giving the line's text: in place in the reader's block when
    // the whole line lies there, else in the line buffer. The text stays
    // valid until the next read.
    std::string_view ReadLineText(char* lineBuffer);

    bool AtEnd() const { return atEnd_; }
    bool Failed() const { return failed_; }

    // The identity of the open file; meaningful only after a successful Open.
    FileIdentity Identity() const { return identity_; }

    void Close();

private:
    // Fills the block with the next bytes of the text; false when it ended.
    bool ReadBlock();

    // Where the next LF is among the `window` bytes from the block position,
    // counted from that position; `window` when there is none.
    std::size_t LineFeedWithin(std::size_t window) const {
        return lineFeeds_.Find(blockPosition_, blockPosition_ + window) - blockPosition_;
    }

    int fd_ = -1;
    off_t filePosition_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    FileIdentity identity_;

    std::unique_ptr<char[]> block_; // allocated at the first read
    std::size_t blockPosition_ = 0; // next unconsumed byte
    std::size_t blockCount_ = 0;    // bytes of text in the block
    bool blockHasNul_ = false;      // so only then a line's text needs measuring
    TLineFeedIndex lineFeeds_;      // where the block's LFs are
};

// Writes text into one file after another.
//
// Bytes are queued and reach the file only when FileBlockSize of them are
// queued and at Close; each LF reaches the file as CR LF. Failed is sticky:
// neither Close nor Open clears it, and nothing is written while it is set.
class TTextLineWriter {
public:
    TTextLineWriter() = default;
    ~TTextLineWriter(); // closes a held file; the outcome is not reported
    TTextLineWriter(const TTextLineWriter&) = delete;
    TTextLineWriter& operator=(const TTextLineWriter&) = delete;

    // Creates the file, or opens an existing one and cuts it to length 0.
    // Fails (and sets Failed) when the file cannot be created or cut, or when
    // the writer still holds a file, which then stays open.
    void Open(const char* path);

    // Queues the bytes of the text before its first NUL.
    void WriteText(const char* text);

    // Queues one LF, which reaches the file as CR LF.
    void WriteLineEnd();

    // WriteText of a text known to hold no LF and no NUL, given with its
    // length, then WriteLineEnd: the division's way to write a line.
    void WriteLine(const char* text, std::size_t length);

    // Sends the queued bytes and closes the file; the file is closed even
    // when the last write fails. Closing without a held file fails.
    void Close();

    bool Failed() const { return failed_; }

private:
    bool ReserveBuffer();
    void Queue(const char* bytes, std::size_t count);
    bool SendBuffer();

    int fd_ = -1;
    bool failed_ = false;
    std::unique_ptr<char[]> buffer_; // allocated at the first write, kept across pieces
    std::size_t buffered_ = 0;       // bytes in the buffer, LFs as CR LF
    std::size_t queued_ = 0;         // bytes queued since the last write; below FileBlockSize
};

} // namespace tarnu
