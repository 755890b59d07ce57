#include "ui/preview/CutScan.h"

#include "engine/DivideFile.h"
#include "engine/TextDecoder.h"
#include "ui/text/TextBytes.h"

#include <QElapsedTimer>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A batch goes to the window once it holds this many pieces, or once this
// long has passed since the last: the list fills as it goes without a
// signal per piece.
constexpr qsizetype BatchPieces = 512;
constexpr qint64 BatchMilliseconds = 100;

// A descriptor of its own, read from the start, for the same file even once
// it is deleted or moved. -1 with errno set when it cannot be opened.
int OpenOwnCopy(int descriptor) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

// The engine's dry run of the rule over the copy, without its callbacks:
// under the names as the divide command takes them, or counting only.
tarnu::TDivisionRequest DryRunRequest(int copy, const tarnu::TPieceRule& rule,
                                      const std::optional<TPieceNames>& names,
                                      const TStopFlag& stop) {
    tarnu::TDivisionRequest request{.OpenSource = {.Descriptor = copy},
                                    .TargetBase = {},
                                    .Rule = rule,
                                    .Progress = {},
                                    .StopRequested = &stop,
                                    .DryRun = true,
                                    .NamePieces = names.has_value()};
    if (names)
        ApplyPieceNames(*names, request);
    return request;
}

// A piece's file name without its folder: the folder is the same for all.
QString ShownName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view file = slash == std::string::npos
                                      ? std::string_view(name)
                                      : std::string_view(name).substr(slash + 1);
    return PathText(QByteArrayView(file.data(), static_cast<qsizetype>(file.size())));
}

TCutScanEnd ScanEnd(const tarnu::TDivisionResult& result) {
    return {.PieceCount = result.PieceCount,
            .ReadFailed = result.Status == tarnu::TDivisionStatus::SourceReadFailed ||
                          result.Status == tarnu::TDivisionStatus::SourceUnreadable,
            .Error = result.ErrorCode,
            .PatternFailed = result.Status == tarnu::TDivisionStatus::PatternFailed,
            .LineNumber = result.LineNumber,
            .NameFailed = result.Status == tarnu::TDivisionStatus::PieceNotWritten ||
                          result.Status == tarnu::TDivisionStatus::PieceIsSource,
            .Result = result};
}

} // namespace

TCutScan::TCutScan(QObject* parent) : QObject(parent) {}

TCutScan::~TCutScan() = default;

void TCutScan::Stop() {
    jobs_.Stop();
}

int TCutScan::Start(int descriptor, const tarnu::TPieceRule& rule,
                    const std::optional<TPieceNames>& names) {
    Stop();
    const int copy = OpenOwnCopy(descriptor);
    if (copy < 0)
        return errno;
    jobs_.Start([this, copy, rule, names](const TJob& job) {
        QList<TCutEntry> batch;
        tarnu::TTextDecoder decoder(rule.Encoding); // one for the scan: opening one is slow
        QElapsedTimer sinceBatch;
        sinceBatch.start();
        const auto send = [&] {
            if (batch.isEmpty())
                return;
            job.Post([this, found = std::move(batch)] { emit Found(found); });
            batch = {};
            sinceBatch.restart();
        };
        tarnu::TDivisionRequest request = DryRunRequest(copy, rule, names, job.StopFlag());
        request.Progress = [&](const tarnu::TDivisionProgress&) {
            if (sinceBatch.elapsed() >= BatchMilliseconds)
                send();
        };
        request.PieceFound = [&](const tarnu::TPieceFound& piece) {
            const std::string_view text = decoder.Decode(piece.Head, piece.LineGoesOn);
            batch.append(
                {.Number = piece.Number,
                 .Name = piece.Name.empty() ? QString() : ShownName(piece.Name),
                 .FirstLine = piece.FirstLine,
                 .FirstLineOffset = static_cast<qint64>(piece.FirstLineOffset),
                 .Text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))});
            if (batch.size() >= BatchPieces)
                send();
        };
        const tarnu::TDivisionResult result = tarnu::DivideFile(request);
        ::close(copy);
        if (result.Status == tarnu::TDivisionStatus::Interrupted)
            return; // a scan stopped counts no more
        send();
        job.PostEnd([this, end = ScanEnd(result)] { emit Finished(end); });
    });
    return 0;
}
