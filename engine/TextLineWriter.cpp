#include "engine/TextLineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace tarnu {

TTextLineWriter::~TTextLineWriter() {
    if (fd_ >= 0)
        Close();
}

bool TTextLineWriter::Open(const char* path, bool mustBeNew) {
    if (fd_ >= 0) {
        Fail(EBUSY);
        return false;
    }
    bytesSent_ = 0;
    lineEndSent_ = 0;
    cutErrorCode_ = 0;
    lineEnds_ = 0;
    lineStart_ = {};
    // A piece never goes through a symbolic link (O_NOFOLLOW). A file made
    // anew here is a regular file, written as it is.
    constexpr int Flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    if (mustBeNew) {
        // O_EXCL: whatever took the name since the caller looked is left alone.
        fd_ = ::open(path, Flags | O_EXCL, 0666);
        if (fd_ < 0 && errno != EEXIST)
            Fail(errno);
        if (fd_ >= 0)
            WriteBytes(pieceStart_.data(), pieceStart_.size());
        return fd_ >= 0;
    }
    // Something may be there already. O_NONBLOCK keeps a FIFO without a
    // reader from blocking the open; it is cleared right after, so that
    // writes wait for a slow reader instead of failing. F_SETFL changes no
    // other flag that this open set.
    fd_ = ::open(path, Flags | O_TRUNC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    if (::fcntl(fd_, F_SETFL, 0) != 0) {
        Fail(errno);
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0)
        WriteBytes(pieceStart_.data(), pieceStart_.size());
    return fd_ >= 0;
}

void TTextLineWriter::SetLineEnd(std::string_view lineEnd) {
    lineEndBytes_ = std::min(lineEnd.size(), sizeof lineEnd_);
    std::memcpy(lineEnd_, lineEnd.data(), lineEndBytes_);
}

namespace {
// The two-byte characters of GB18030 and Big5: a lead byte 81–FE and a
// trail byte 40–FE.
constexpr unsigned FirstLead = 0x81, Leads = 0xFE - 0x81 + 1;
constexpr unsigned FirstTrail = 0x40, Trails = 0xFE - 0x40 + 1;
} // namespace

bool TTextLineWriter::ConvertText(const char* toCharset, const char* fromCharset) {
    converter_ = TCharsetConverter(toCharset, fromCharset);
    errno = converter_.OpenError();
    if (!converter_.IsOpen())
        return false;
    // A novel in GB18030 or Big5 into UTF-8: its two-byte characters are
    // looked up in a table that iconv fills once, for they are most of it.
    const std::string_view from(fromCharset), to(toCharset);
    const bool doubleByte = from == "GB18030" || from == "BIG5-HKSCS";
    if (!doubleByte || (to != "UTF-8" && to != "utf-8" && to != "UTF8" && to != "utf8"))
        return true;
    TCharsetConverter pairs(toCharset, fromCharset);
    pairs_.reset(new char[Leads * Trails][8]);
    for (unsigned lead = 0; lead < Leads; ++lead) {
        for (unsigned trail = 0; trail < Trails; ++trail) {
            char character[2] = {static_cast<char>(FirstLead + lead),
                                 static_cast<char>(FirstTrail + trail)};
            char* const entry = pairs_[lead * Trails + trail];
            char* in = character;
            std::size_t inLeft = 2;
            char* out = entry + 1;
            std::size_t outLeft = 7;
            const bool whole = pairs.Convert(&in, &inLeft, &out, &outLeft) == 0 && inLeft == 0;
            entry[0] = static_cast<char>(whole ? 7 - outLeft : 0);
        }
    }
    return true;
}

// Queues the UTF-8 of the text's ASCII bytes and two-byte characters from
// its start, as far as the table knows them: the bytes taken.
std::size_t TTextLineWriter::QueuePairs(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    char* out = buffer_.get() + buffered_;
    // Every step gives at most 7 bytes: the buffer keeps room for them.
    char* const outEnd = buffer_.get() + OutputBufferSize - 8;
    while (at < length && out < outEnd) {
        const unsigned lead = bytes[at];
        if (lead < 0x80) {
            *out++ = static_cast<char>(lead);
            ++at;
            continue;
        }
        if (at + 1 == length || lead < FirstLead || lead > 0xFE)
            break;
        const unsigned trail = bytes[at + 1];
        if (trail < FirstTrail || trail > 0xFE)
            break;
        const char* const entry = pairs_[(lead - FirstLead) * Trails + (trail - FirstTrail)];
        const auto count = static_cast<std::size_t>(entry[0]);
        if (count == 0)
            break;
        std::memcpy(out, entry + 1, 8 - 1);
        out += count;
        at += 2;
    }
    buffered_ = static_cast<std::size_t>(out - buffer_.get());
    return at;
}

void TTextLineWriter::Fail(int reason) {
    if (!failed_)
        errorCode_ = reason;
    failed_ = true;
}

void TTextLineWriter::WriteLineEnd() {
    if (failed_ || !ReserveBuffer())
        return;
    if (carried_ > 0) {
        // The line ends inside a character: its bytes decode to nothing.
        ConversionFailed(carry_, carried_);
        return;
    }
    std::memcpy(buffer_.get() + buffered_, lineEnd_, lineEndBytes_);
    buffered_ += lineEndBytes_;
    ++lineEnds_;
    // A line end counts as half its bytes, as an LF does: the buffer holds
    // a block of nothing else.
    queued_ += lineEndBytes_ / 2;
    if (queued_ >= FileBlockSize)
        static_cast<void>(SendBuffer()); // a failure is sticky in failed_
}

void TTextLineWriter::WritePart(const char* text, std::size_t length) {
    if (converter_.IsOpen()) {
        QueueConverted(text, length);
        return;
    }
    WriteBytes(text, length);
}

void TTextLineWriter::WriteBytes(const char* text, std::size_t length) {
    if (failed_ || !ReserveBuffer())
        return;
    while (length > 0) {
        const std::size_t taken = std::min(length, FileBlockSize - queued_);
        std::memcpy(buffer_.get() + buffered_, text, taken);
        buffered_ += taken;
        queued_ += taken;
        text += taken;
        length -= taken;
        if (queued_ == FileBlockSize && !SendBuffer())
            return;
    }
}

void TTextLineWriter::WriteLine(const char* text, std::size_t length) {
    if (failed_ || !ReserveBuffer())
        return;
    if (converter_.IsOpen()) {
        // A line that fails to convert is taken back whole.
        MarkLineStart();
        QueueConverted(text, length);
        WriteLineEnd();
        return;
    }
    // A line whose LF still leaves the block short of full is copied in one
    // step; one that fills the block goes the long way, which sends it.
    const std::size_t lineEndQueued = lineEndBytes_ / 2;
    if (length + lineEndQueued < FileBlockSize - queued_) {
        char* const out = buffer_.get() + buffered_;
        std::memcpy(out, text, length);
        // All four bytes of lineEnd_, which the block's room always has:
        // a copy of fixed size is a store, not a call, on every line.
        std::memcpy(out + length, lineEnd_, sizeof lineEnd_);
        buffered_ += length + lineEndBytes_;
        queued_ += length + lineEndQueued;
        ++lineEnds_;
        return;
    }
    WritePart(text, length);
    WriteLineEnd();
}

// Converts the text into the buffer, after the bytes of a character cut at
// the end of the last part, and sends the buffer whenever it fills. Bytes of
// a character cut at the text's end are carried to the next part.
void TTextLineWriter::QueueConverted(const char* text, std::size_t length) {
    if (failed_ || !ReserveBuffer())
        return;
    constexpr std::size_t failed = static_cast<std::size_t>(-1);
    // A cut character is completed from the text's first bytes, one at a
    // time, until it converts.
    while (carried_ > 0 && length > 0) {
        carry_[carried_++] = *text++;
        --length;
        char* in = carry_;
        std::size_t inLeft = carried_;
        char* out = buffer_.get() + buffered_;
        std::size_t outLeft = OutputBufferSize - buffered_;
        if (converter_.Convert(&in, &inLeft, &out, &outLeft) != failed) {
            buffered_ = OutputBufferSize - outLeft;
            carried_ = 0;
        } else if (errno != EINVAL || carried_ == sizeof carry_) {
            ConversionFailed(carry_, carried_);
            return;
        }
    }
    if (pairs_ && carried_ == 0) {
        for (;;) {
            const std::size_t taken = QueuePairs(text, length);
            text += taken;
            length -= taken;
            // Stopped at a full buffer: sent, and on.
            if (length == 0 || buffered_ + 8 < OutputBufferSize)
                break;
            if (!SendBuffer())
                return;
        }
    }
    char* in = const_cast<char*>(text); // iconv does not write through it
    std::size_t inLeft = length;
    while (inLeft > 0) {
        char* out = buffer_.get() + buffered_;
        std::size_t outLeft = OutputBufferSize - buffered_;
        const std::size_t converted = converter_.Convert(&in, &inLeft, &out, &outLeft);
        const int reason = errno;
        buffered_ = OutputBufferSize - outLeft;
        if (converted != failed)
            break;
        if (reason == E2BIG) {
            if (!SendBuffer())
                return;
        } else if (reason == EINVAL) {
            std::memcpy(carry_, in, inLeft);
            carried_ = inLeft;
            break;
        } else {
            ConversionFailed(in, inLeft);
            return;
        }
    }
    // Sent once a block is queued, as the bytes of an unconverted text are.
    if (buffered_ >= FileBlockSize)
        static_cast<void>(SendBuffer());
}

// A character at `at` does not convert: the writer fails, and the line it
// is in is taken back.
void TTextLineWriter::ConversionFailed(const char* at, std::size_t left) {
    unconvertedLength_ = std::min(left, sizeof unconverted_);
    std::memcpy(unconverted_, at, unconvertedLength_);
    carried_ = 0;
    static_cast<void>(TakeBackLine()); // CutErrorCode tells when it could not be
    Fail(EILSEQ);
}

void TTextLineWriter::MarkLineStart() {
    lineStart_ = {bytesSent_, buffered_, queued_};
}

bool TTextLineWriter::TakeBackLine() {
    carried_ = 0;
    if (bytesSent_ == lineStart_.bytesSent) {
        buffered_ = lineStart_.buffered;
        queued_ = lineStart_.queued;
        return true;
    }
    // Part of the line reached the file already: cut the file back to where
    // the line began.
    const off_t lineBegin = static_cast<off_t>(lineStart_.bytesSent + lineStart_.buffered);
    buffered_ = 0;
    queued_ = 0;
    if (fd_ < 0 || ::ftruncate(fd_, lineBegin) != 0 || ::lseek(fd_, lineBegin, SEEK_SET) < 0) {
        cutErrorCode_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    bytesSent_ = static_cast<std::uint64_t>(lineBegin);
    return true;
}

bool TTextLineWriter::ReserveBuffer() {
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[OutputBufferSize]);
        if (!buffer_)
            Fail(ENOMEM);
    }
    return !failed_;
}

// Writes the buffer to the file and empties it; a failed write loses its
// bytes, and the file is cut back to its last whole line.
bool TTextLineWriter::SendBuffer() {
    std::size_t sent = 0;
    const int reason = WriteAll(fd_, buffer_.get(), buffered_, &sent);
    if (reason != 0) {
        Fail(reason);
        CutBackToLineEnd(sent);
    } else {
        // Looked for from the end, the last line end of a block is found at once.
        if (const std::size_t end = LastLineEndIn(buffered_))
            lineEndSent_ = bytesSent_ + end;
        bytesSent_ += buffered_;
    }
    buffered_ = 0;
    queued_ = 0;
    return reason == 0;
}

// After a write that sent only the first bytes of the buffer: the file ends
// after its last LF again, and the line ends that did not reach it are no
// longer counted. Every LF in the buffer ends a line.
void TTextLineWriter::CutBackToLineEnd(std::size_t sent) {
    const std::uint64_t reached = bytesSent_ + sent; // what the file may hold now
    const std::size_t kept = LastLineEndIn(sent);
    if (kept > 0)
        lineEndSent_ = bytesSent_ + kept;
    lineEnds_ -= LineEndsIn(kept, buffered_);
    bytesSent_ = lineEndSent_;
    if (::ftruncate(fd_, static_cast<off_t>(lineEndSent_)) != 0) {
        cutErrorCode_ = errno;
        bytesSent_ = reached;
    }
}

// Where the last line end among the buffer's first `size` bytes ends; 0
// when they hold none. The text holds no LF of its own, and in UTF-16 no
// CR LF: a line end is found by its LF, at a code unit's place.
std::size_t TTextLineWriter::LastLineEndIn(std::size_t size) const {
    const char* const buffer = buffer_.get();
    if (size == 0)
        return 0;
    if (lineEndBytes_ == 2) {
        const void* lf = ::memrchr(buffer, lineEnd_[1], size);
        return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer) + 1 : 0;
    }
    // Every piece holds whole units, from an even offset of the file on.
    std::size_t end = (bytesSent_ + size) % 2 == 0 ? size : size - 1;
    for (; end >= lineEndBytes_; end -= 2)
        if (std::memcmp(buffer + end - lineEndBytes_, lineEnd_, lineEndBytes_) == 0)
            return end;
    return 0;
}

// The line ends that end within the buffer's bytes [from, to).
std::uint64_t TTextLineWriter::LineEndsIn(std::size_t from, std::size_t to) const {
    const char* const buffer = buffer_.get();
    if (lineEndBytes_ == 2)
        return static_cast<std::uint64_t>(std::count(buffer + from, buffer + to, lineEnd_[1]));
    std::uint64_t count = 0;
    for (std::size_t end = to - (bytesSent_ + to) % 2; end >= from + lineEndBytes_; end -= 2)
        if (std::memcmp(buffer + end - lineEndBytes_, lineEnd_, lineEndBytes_) == 0)
            ++count;
    return count;
}

void TTextLineWriter::Close() {
    if (fd_ < 0) {
        Fail(EBADF);
        return;
    }
    if (buffered_ > 0)
        static_cast<void>(SendBuffer()); // closed all the same; a failure is sticky in failed_
    if (::close(fd_) != 0)
        Fail(errno);
    fd_ = -1;
}

} // namespace tarnu
