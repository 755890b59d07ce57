#pragma once

// The pieces a division would make, found by the engine's dry run on a
// worker thread that never touches a widget: they come back in batches, as
// queued signals on the thread that owns this object.

#include "engine/DivideFile.h"
#include "engine/PieceStarts.h"
#include "ui/main/DivisionChoice.h"
#include "ui/qt/BackgroundJobs.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One piece the division would make.
struct TCutEntry {
    qint64 Number = 0;
    QString Name;               // its file name, without the folder; empty when not named
    qint64 FirstLine = 0;       // from 1; 0 for the empty piece of an empty source
    qint64 FirstLineOffset = 0; // where that line starts in the file
    QString Text;               // its first bytes, decoded
};

// How a scan ended.
struct TCutScanEnd {
    qint64 PieceCount = 0;
    bool ReadFailed = false;    // a read failed: the list holds the pieces before it
    int Error = 0;              // the errno of the failure
    bool PatternFailed = false; // the pattern's limits stopped it
    qint64 LineNumber = 0;      // the whole lines read before a stop
    // The division would stop at a piece it could not create, or that is
    // the source: Result says which, and its name (PieceName).
    bool NameFailed = false;
    tarnu::TDivisionResult Result{};
};

class TCutScan : public QObject {
    Q_OBJECT

public:
    explicit TCutScan(QObject* parent = nullptr);
    ~TCutScan() override; // stops the scan without waiting for it

    // Starts listing the pieces of the open file under the rule, in place of
    // a scan that runs. The thread reads the file through a descriptor of
    // its own. With names, the pieces are the division's under them, named
    // as it names them (its looks at the names are the thread's); without,
    // the rule's pieces, counted. 0, or the errno when it could not start.
    int Start(int descriptor, const tarnu::TPieceRule& rule,
              const std::optional<TPieceNames>& names = std::nullopt);

    // Stops a running scan without waiting for it; nothing more comes of it.
    void Stop();

    bool IsRunning() const { return jobs_.IsRunning(); }

signals:
    void Found(const QList<TCutEntry>& batch);
    void Finished(const TCutScanEnd& end);

private:
    TBackgroundJobs jobs_{this};
};
