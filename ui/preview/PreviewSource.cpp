#include "ui/preview/PreviewSource.h"

#include "engine/PosixIO.h"
#include "engine/SourceEncoding.h"
#include "ui/text/FailureReason.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One character as the bytes hold it: how many bytes it takes and how many
// UTF-16 units it decodes to. Bytes 0 when the bytes end inside it.
struct TCharacter {
    int Bytes;
    int Units;
};

constexpr TCharacter Incomplete{0, 0};
constexpr TCharacter SingleByte{1, 1}; // ASCII, or a byte that starts no character

bool Between(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

TCharacter Utf8Character(const unsigned char* bytes, qsizetype available) {
    const std::ptrdiff_t length =
        tarnu::Utf8SequenceLength(bytes, static_cast<std::size_t>(available));
    if (length < 0)
        return Incomplete;
    if (length <= 1)
        return SingleByte; // ASCII, or a byte that starts no character
    return {static_cast<int>(length), length == 4 ? 2 : 1};
}

TCharacter Gb18030Character(const unsigned char* bytes, qsizetype available) {
    const unsigned char lead = bytes[0];
    if (!Between(lead, 0x81, 0xFE))
        return SingleByte;
    if (available < 2)
        return Incomplete;
    const unsigned char second = bytes[1];
    if (Between(second, 0x30, 0x39)) {
        if (available < 4)
            return Incomplete;
        if (Between(bytes[2], 0x81, 0xFE) && Between(bytes[3], 0x30, 0x39))
            return {4, lead >= 0x90 ? 2 : 1}; // from 0x90308130 on, past the BMP
        return SingleByte;
    }
    if (Between(second, 0x40, 0x7E) || Between(second, 0x80, 0xFE))
        return {2, 1};
    return SingleByte;
}

TCharacter CharacterAt(TSourceEncoding encoding, const unsigned char* bytes, qsizetype available) {
    return encoding == TSourceEncoding::Utf8 ? Utf8Character(bytes, available)
                                             : Gb18030Character(bytes, available);
}

} // namespace

qsizetype TDecodedRun::IndexOf(qint64 offset) const {
    const qint64 relative = offset - Begin;
    const auto found = std::lower_bound(Offsets.begin(), Offsets.end(), relative);
    return found - Offsets.begin();
}

TPreviewSource::TPreviewSource(int descriptor, TSourceEncoding encoding, const QByteArray& path)
    : descriptor_(descriptor), encoding_(encoding), path_(path) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
    }
}

TPreviewSource::~TPreviewSource() {
    ::close(descriptor_);
}

QString TSourceOpening::FailureText(const QByteArray& path) const {
    if (ReadFailed)
        return QStringLiteral("无法读取文件“%1”：读取出错").arg(PathText(path));
    // A name with a NUL byte in it is refused before the system sees it.
    const QString reason =
        Error == EINVAL ? QStringLiteral("文件名无效") : SourceOpenFailure(Error);
    return QStringLiteral("无法打开文件“%1”：%2").arg(PathText(path), reason);
}

TSourceOpening TPreviewSource::Open(const QByteArray& path) {
    if (path.contains('\0'))
        return {.Source = nullptr, .Error = EINVAL};
    const int descriptor = tarnu::OpenRegularFile(path.toStdString());
    if (descriptor < 0)
        return {.Source = nullptr, .Error = errno};
    QByteArray sample(EncodingSampleSize, Qt::Uninitialized);
    const qint64 got = tarnu::ReadAt(descriptor, sample.data(), sample.size(), 0);
    if (got < 0) {
        const int error = errno;
        ::close(descriptor);
        return {.Source = nullptr, .Error = error, .ReadFailed = true};
    }
    sample.truncate(got);
    return {.Source = std::unique_ptr<TPreviewSource>(
                new TPreviewSource(descriptor, DetectEncoding(sample), path))};
}

qint64 TPreviewSource::Size() const {
    struct stat status {};
    return ::fstat(descriptor_, &status) == 0 ? static_cast<qint64>(status.st_size) : 0;
}

bool TPreviewSource::IsAtItsPath() const {
    struct stat status {};
    if (::stat(path_.constData(), &status) != 0)
        return errno != ENOENT && errno != ENOTDIR; // only a name that is gone is gone
    return status.st_dev == device_ && status.st_ino == inode_;
}

QByteArray TPreviewSource::Read(qint64 offset, qint64 length) const {
    if (offset < 0 || length <= 0)
        return {};
    QByteArray bytes(length, Qt::Uninitialized);
    const qint64 got = tarnu::ReadAt(descriptor_, bytes.data(), length, offset);
    bytes.truncate(std::max<qint64>(got, 0)); // what cannot be read is not there
    return bytes;
}

bool TPreviewSource::IsLineStart(qint64 offset) const {
    if (offset <= 0)
        return true;
    const QByteArray before = Read(offset - 1, 1);
    return !before.isEmpty() && before[0] == '\n';
}

int TPreviewSource::LineEndLengthBefore(qint64 lineStart) const {
    if (lineStart <= 0)
        return 0;
    const qint64 from = std::max<qint64>(lineStart - 2, 0);
    const QByteArray before = Read(from, lineStart - from);
    if (before.isEmpty() || before.back() != '\n')
        return 0;
    return before.size() == 2 && before[0] == '\r' ? 2 : 1;
}

qint64 TPreviewSource::LineStartWithin(qint64 offset, qint64 reach) const {
    const qint64 from = std::max<qint64>(offset - reach, 0);
    const QByteArray before = Read(from, offset - from);
    for (qsizetype i = before.size(); i > 0; --i) {
        if (before[i - 1] == '\n')
            return from + i;
    }
    return from == 0 ? 0 : -1;
}

TLineEnd TPreviewSource::LineEndWithin(qint64 offset, qint64 reach) const {
    // One byte more, to see the LF of a CR LF whose CR is the last byte in reach.
    const QByteArray ahead = Read(offset, reach + 1);
    const qsizetype size = ahead.size();
    const char* bytes = ahead.constData();
    const qsizetype scanned = std::min<qsizetype>(size, reach + 1);
    // Only LF ends a line; a CR just before it belongs to the line end, a
    // lone CR is a character of its line.
    const void* found = std::memchr(bytes, '\n', static_cast<std::size_t>(scanned));
    if (found != nullptr) {
        const qsizetype i = static_cast<const char*>(found) - bytes;
        const bool crLf = i > 0 && bytes[i - 1] == '\r';
        if (i < reach || crLf)
            return {offset + i - (crLf ? 1 : 0), offset + i + 1};
    }
    if (size <= reach)
        return {offset + size, -1}; // the file ends on this line
    return {};
}

qint64 TPreviewSource::CharacterBoundaryBefore(qint64 offset, qint64 floor) const {
    if (offset <= floor)
        return floor;
    if (encoding_ == TSourceEncoding::Utf8) {
        // A character starts at every byte that is not a continuation byte.
        const qint64 from = std::max(offset - 3, floor);
        const QByteArray before = Read(from, offset - from + 1);
        qint64 boundary = offset;
        while (boundary > from && boundary - from < before.size() &&
               (static_cast<unsigned char>(before[boundary - from]) & 0xC0) == 0x80)
            --boundary;
        return boundary;
    }
    // In GB18030 a byte below 0x80 ends a character, and a run of bytes from
    // 0x80 up is double-byte characters: count pairs from the run's start.
    constexpr qint64 Reach = 64 * 1024;
    const qint64 from = std::max(offset - Reach, floor);
    const QByteArray before = Read(from, offset - from);
    qint64 runStart = from;
    for (qsizetype i = before.size(); i > 0; --i) {
        if (static_cast<unsigned char>(before[i - 1]) < 0x80) {
            runStart = from + i;
            break;
        }
    }
    return offset - (offset - runStart) % 2;
}

TDecodedRun TPreviewSource::Decode(qint64 begin, qint64 end, bool endsLine) const {
    TDecodedRun run;
    run.Begin = begin;
    const QByteArray bytes = Read(begin, end - begin);
    if (bytes.size() < end - begin)
        endsLine = true; // the file is shorter now: what there is ends it
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();

    // Where each character starts, and how many units it becomes.
    std::vector<qint32>& offsets = run.Offsets;
    offsets.reserve(size + 1);
    qsizetype taken = 0;
    while (taken < size) {
        TCharacter character = CharacterAt(encoding_, data + taken, size - taken);
        if (character.Bytes == 0) {
            if (!endsLine)
                break; // the rest of it lies past the run
            character = SingleByte;
        }
        for (int unit = 0; unit < character.Units; ++unit)
            offsets.push_back(static_cast<qint32>(taken));
        taken += character.Bytes;
    }
    run.End = begin + taken;
    const QByteArrayView decoded = QByteArrayView(bytes).first(taken);
    run.Text = DecodeText(decoded, encoding_);
    if (run.Text.size() != static_cast<qsizetype>(offsets.size())) {
        // Bytes that are no character can decode to more or fewer units than
        // counted: decode them one character at a time to keep every offset.
        run.Text.clear();
        offsets.clear();
        for (qsizetype at = 0; at < taken;) {
            TCharacter character = CharacterAt(encoding_, data + at, taken - at);
            if (character.Bytes == 0)
                character = SingleByte;
            const QString piece = DecodeText(decoded.sliced(at, character.Bytes), encoding_);
            for (qsizetype unit = 0; unit < piece.size(); ++unit)
                offsets.push_back(static_cast<qint32>(at));
            run.Text += piece;
            at += character.Bytes;
        }
    }
    offsets.push_back(static_cast<qint32>(taken));
    return run;
}

QString TPreviewSource::TextBetween(qint64 begin, qint64 end) const {
    QByteArray bytes = Read(begin, end - begin);
    // CR LF becomes LF; a lone CR stays, a character of its line. Neither
    // byte is ever part of a multi-byte character.
    char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        char byte = data[i];
        if (byte == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        data[kept++] = byte;
    }
    bytes.truncate(kept);
    return DecodeText(bytes, encoding_);
}
