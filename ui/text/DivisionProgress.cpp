#include "ui/text/DivisionProgress.h"

#include "ui/text/ByteSize.h"

#include "engine/ProgressFigures.h"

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
    const tarnu::TProgressFigures figures = tarnu::ProgressFigures(progress, seconds);
    const QString done =
        figures.TotalBytes == 0
            ? QStringLiteral("已读取%1").arg(Size(static_cast<double>(figures.BytesRead)))
            : QStringLiteral("%1%").arg(figures.Percent);
    QString text = QStringLiteral("正在分割：%1，已分割成%2个文件")
                       .arg(done, QString::number(figures.PieceCount));
    if (seconds >= RateShownAfterSeconds && figures.BytesRead > 0)
        text += QStringLiteral("（%1/s）").arg(Size(figures.BytesPerSecond));
    return text;
}
