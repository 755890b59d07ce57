// What the main window remembers between runs: recalled as it starts, kept
// as it changes and as it goes, and forgotten by 恢复默认设置.

#include "ui/main/Unit1.h"

#include <QAction>
#include <QLineEdit>

void TForm1::Recall() {
    const TRecalledMemory recalled = RecallWindowMemory();
    PutInForce(recalled.Memory);
    memoryInForce_ = true;
    // The defaults stand in for settings that cannot be taken; the next
    // change writes good ones in their place.
    switch (recalled.Recall) {
    case TMemoryRecall::Recalled:
        break;
    case TMemoryRecall::Damaged:
        SetHelpLine(QStringLiteral("设置文件已损坏，已忽略，使用默认设置！"));
        break;
    case TMemoryRecall::Unreadable:
        SetHelpLine(QStringLiteral("无法读取设置文件，已忽略，使用默认设置！"));
        break;
    }
}

void TForm1::PutInForce(const TWindowMemory& memory) {
    markerText_ = memory.MarkerText;
    patternText_ = memory.PatternText;
    way_ = memory.Way;
    ShowWay();
    N10->setChecked(memory.NumberBeforeExtension);
    options_ = OptionsValid(memory.Options) ? memory.Options : TDivisionOptions{};
    ShowOptions();
    dialogFile_ = memory.DialogFile;
    dialogFilter_ = memory.DialogFilter;
    targetFolder_ = memory.TargetFolder;
}

TWindowMemory TForm1::Memory() const {
    return {.Way = way_,
            .MarkerText = way_ == tarnu::TPieceWay::Marker ? Edit1->text() : markerText_,
            .PatternText = way_ == tarnu::TPieceWay::Pattern ? Edit1->text() : patternText_,
            .NumberBeforeExtension = N10->isChecked(),
            .Options = options_,
            .DialogFile = dialogFile_,
            .DialogFilter = dialogFilter_,
            .TargetFolder = targetFolder_};
}

void TForm1::KeepMemory() {
    if (memoryInForce_)
        KeepWindowMemory(Memory());
}

void TForm1::N15Click() {
    if (dividing_)
        return; // disabled while a division runs: it divides as it began
    PutInForce(TWindowMemory{});
    KeepMemory();
    SetHelpLine(QStringLiteral("已恢复默认设置！"));
    emit DivisionChoiceChanged(DivisionChoice());
    emit PieceNamesChanged(PieceNames());
}
