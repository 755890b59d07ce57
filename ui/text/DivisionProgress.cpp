#include "ui/text/DivisionProgress.h"

#include "ui/text/ByteSize.h"

namespace {

// A rate taken over less time than this is noise.
constexpr double RateShownAfterSeconds = 0.2;

// Bytes in the units a desktop shows, by 1024, three figures at most:
// "512 字节", "3.5 KB", "153 MB", "1.0 GB".
QString Size(double bytes) {
    const TByteSize size = ScaleBytes(bytes);
    if (size.Unit.isEmpty())
        return QStringLiteral("%1 字节").arg(static_cast<qint64>(size.Value));
    // Rounded to one decimal, 99.96 would show as "100.0".
    const int decimals = size.Value >= 99.95 ? 0 : 1;
    return QStringLiteral("%1 %2").arg(size.Value, 0, 'f', decimals).arg(size.Unit);
}

} // namespace

QString DivisionProgressText(const tarnu::TDivisionProgress& progress, double seconds) {
    const std::uint64_t read = progress.BytesRead;
    QString done;
    if (progress.TotalBytes == 0) {
        done = QStringLiteral("已读取%1").arg(Size(static_cast<double>(read)));
    } else {
        // A source that grows while it is read stays at 100%.
        const std::uint64_t total = progress.TotalBytes;
        const std::uint64_t counted = read < total ? read : total;
        done = QStringLiteral("%1%").arg(counted * 100 / total);
    }
    QString text = QStringLiteral("正在分割：%1，已分割成%2个文件")
                       .arg(done, QString::number(progress.PieceCount));
    if (seconds >= RateShownAfterSeconds && read > 0)
        text += QStringLiteral("（%1/s）").arg(Size(static_cast<double>(read) / seconds));
    return text;
}
