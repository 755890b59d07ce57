/*
 * Opens a file for the preview and turns its bytes, as the engine's text model decodes them, into
 * Qt strings with a byte offset for each character. Open reads a first sample to pick the
 * encoding, then hands the descriptor to a TPreviewSource, which closes it when destroyed. The
 * source keeps the file's device and inode so IsAtItsPath can tell when the name now points at
 * another file or at none. A leading byte order mark is hidden from Decode and TextBetween by
 * starting both at markBytes_.
 */
#include "ui/preview/PreviewSource.h"

#include "engine/PosixIO.h"
#include "engine/SourceEncoding.h"
#include "ui/text/FailureReason.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

// This is a binary search over the sorted offsets. An offset inside a character rounds up to the
// next character's index, and End maps to Text.size().
qsizetype TDecodedRun::IndexOf(qint64 offset) const {
    const qint64 relative = offset - Begin;
    const auto found = std::lower_bound(Offsets.begin(), Offsets.end(), relative);
    return found - Offsets.begin();
}

// If fstat fails, device and inode stay 0.
TPreviewSource::TPreviewSource(int descriptor, TSourceEncoding encoding, const QByteArray& path)
    : descriptor_(descriptor), text_(descriptor, encoding), path_(path) {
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

TSourceOpening TPreviewSource::Open(const QByteArray& path,
                                    std::optional<TSourceEncoding> encoding) {
    if (path.contains('\0'))
        return {.Source = nullptr, .Error = EINVAL};
    const int descriptor = tarnu::OpenRegularFile(path.toStdString());
    if (descriptor < 0)
        return {.Source = nullptr, .Error = errno};
    QByteArray sample(EncodingSampleSize, Qt::Uninitialized);
    const qint64 got = tarnu::ReadAt(descriptor, sample.data(), sample.size(), 0);
    // No source owns the descriptor yet, so it is closed here. errno is saved first because close
    // may change it.
    if (got < 0) {
        const int error = errno;
        ::close(descriptor);
        return {.Source = nullptr, .Error = error, .ReadFailed = true};
    }
    sample.truncate(got);
    const std::string_view start(sample.constData(), static_cast<std::size_t>(sample.size()));
    const tarnu::TEncodingDetection detection =
        encoding ? tarnu::NamedEncodingDetection(*encoding, start)
                 : tarnu::DetectSourceEncoding(start);
    auto source =
        std::unique_ptr<TPreviewSource>(new TPreviewSource(descriptor, detection.Encoding, path));
    // The mark tells how the text is read, and is no character of it. A
    // UTF-32 text, which no division reads, is shown as its bytes are.
    source->refused_ = detection.Refused();
    source->markBytes_ = source->refused_ ? 0 : static_cast<qint64>(detection.ByteOrderMarkBytes);
    return {.Source = std::move(source)};
}

bool TPreviewSource::IsAtItsPath() const {
    struct stat status {};
    if (::stat(path_.constData(), &status) != 0)
        return errno != ENOENT && errno != ENOTDIR; // only a name that is gone is gone
    return status.st_dev == device_ && status.st_ino == inode_;
}

namespace {

QString FromUtf16(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

} // namespace

TDecodedRun TPreviewSource::Decode(qint64 begin, qint64 end, bool endsLine) const {
    tarnu::TDecodedText decoded = text_.Decode(begin, end, endsLine);
    TDecodedRun run;
    run.Begin = decoded.Begin;
    run.End = decoded.End;
    run.Text = FromUtf16(decoded.Text);
    run.Offsets = std::move(decoded.Offsets);
    // A run from the file's start begins after its byte order mark.
    if (markBytes_ > 0 && run.Begin == 0 && !run.Text.isEmpty() &&
        run.Text.front() == QChar(0xFEFF) && run.Offsets.size() > 1 &&
        run.Offsets[1] == markBytes_) {
        // For a 3-byte UTF-8 mark, Offsets 0,3,4 become 0,1 and Begin becomes 3. Offsets still
        // ends at End - Begin.
        run.Text.remove(0, 1);
        run.Offsets.erase(run.Offsets.begin());
        for (qint32& offset : run.Offsets)
            offset -= static_cast<qint32>(markBytes_);
        run.Begin = markBytes_;
    }
    // The engine gives the stop as a byte count from begin. It is mapped only after the mark is
    // stripped, so the index fits the adjusted Text.
    if (decoded.FirstStop >= 0)
        run.FirstStop = run.IndexOf(begin + decoded.FirstStop);
    run.HoldsEndOfText = decoded.HoldsEndOfText;
    return run;
}

QString TPreviewSource::TextBetween(qint64 begin, qint64 end) const {
    // The start is raised to markBytes_ so the mark is never copied, but it is capped at the
    // larger of begin and end.
    return FromUtf16(text_.TextBetween(qMin(qMax(begin, markBytes_), qMax(end, begin)), end));
}
