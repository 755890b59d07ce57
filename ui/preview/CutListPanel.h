#pragma once

// The side panel of the preview that lists the pieces a division would
// make: name, first line number and first line's text, filled by a scan
// in the background that counts them as it goes.

#include "ui/main/DivisionChoice.h"
#include "ui/preview/CutScan.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QTreeView;
class TCutListModel;
class TPreviewSource;

class TCutListPanel : public QWidget {
    Q_OBJECT

public:
    explicit TCutListPanel(QWidget* parent = nullptr);
    ~TCutListPanel() override;

    QLabel* Label1;       // the count, or why there is no list
    QTreeView* ListView1; // the pieces

    // Lists the pieces of the source under the choice, in place of the list
    // shown, none for a choice with an empty field; the source must outlive
    // the scan (Stop, or List anew). With names, the pieces the division
    // would make under them, with the names it would give, up to a name it
    // could not create; without, the choice's pieces, unnamed. A list of the
    // same source, choice and names that is being made, or was made of the
    // file as it stands, is kept.
    void List(const TPreviewSource* source, const TDivisionChoice& choice,
              const std::optional<TPieceNames>& names = std::nullopt);
    // Stops a scan that runs and empties the list.
    void Clear();

    bool IsListing() const { return scan_.IsRunning(); }
    int EntryCount() const;
    const TCutEntry& Entry(int row) const;

    // The choice of the list shown, and where its pieces begin, in order.
    const TDivisionChoice& ListedChoice() const { return choice_; }
    const std::optional<TPieceNames>& ListedNames() const { return names_; }
    std::vector<qint64> CutOffsets() const;
    // The list holds every piece that begins before this offset: the file's
    // size when a scan that read all of it began; 0 while it runs, or when
    // a read, the pattern or a name stopped it.
    qint64 ListedUpTo() const { return listedUpTo_; }
    // The scan ended at a name the division could not create, or that is the source.
    bool StoppedAtName() const { return stoppedAtName_; }

signals:
    // The user chose the piece whose first line starts at the offset.
    void EntryChosen(qint64 offset);
    // The scan ended, whatever way (not when it was stopped).
    void Listed();

private:
    void AddFound(const QList<TCutEntry>& batch);
    void Finish(const TCutScanEnd& end);
    void ShowCount(bool finished);

    TCutListModel* model_;
    TCutScan scan_;
    const TPreviewSource* source_ = nullptr;
    TDivisionChoice choice_;
    std::optional<TPieceNames> names_;
    qint64 sizeAtStart_ = 0;
    qint64 listedUpTo_ = 0;
    bool stoppedAtName_ = false;
};
