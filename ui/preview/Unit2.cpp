#include "ui/preview/Unit2.h"

#include "ui/qt/BusyCursor.h"
#include "ui/qt/WindowFonts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TForm2* Form2 = nullptr;

namespace {

// Whether the names leave the pieces where the way begins them: groups and a
// size limit cut elsewhere, and the marks show where the way cuts.
bool CutsAreTheWays(const TPieceNames& names) {
    return names.Options.GroupSize == 1 && names.Options.MaxPieceBytes == 0;
}

// How often the shown file is looked at for a change: a change is noticed
// within a second.
constexpr int FileLookMs = 400;

} // namespace

TForm2::TForm2(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing it only hides it
    // An ordinary window: the main window, which stays on top, stays in front of it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("预览"));
    setFont(WindowFont());
    resize(688, 453);

    BuildControls();
    NameComponents();
    ConnectControls();
    fileLook_ = new QTimer(this);
    fileLook_->setInterval(FileLookMs);
    connect(fileLook_, &QTimer::timeout, this, &TForm2::LookAtFile);
}

void TForm2::BuildControls() {
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setChildrenCollapsible(false);
    RichEdit1 = new TPreviewView(Splitter1);
    Splitter1->addWidget(RichEdit1);
    Panel1 = new TCutListPanel(Splitter1);
    Splitter1->addWidget(Panel1);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);
    Panel1->hide();
    FindBar1 = new TFindBar(RichEdit1, this);
    FindBar1->hide();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    Label1 = new QLabel(this);
    StatusBar1->addPermanentWidget(Label1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(FindBar1);
    layout->addWidget(StatusBar1);
}

void TForm2::NameComponents() {
    // The design's names, so that tools and tests find each component by it.
    const std::pair<QObject*, const char*> names[] = {
        {Splitter1, "Splitter1"}, {RichEdit1, "RichEdit1"},   {Panel1, "Panel1"},
        {FindBar1, "FindBar1"},   {StatusBar1, "StatusBar1"}, {Label1, "Label1"}};
    for (const auto& [component, name] : names)
        component->setObjectName(QLatin1String(name));
}

void TForm2::ConnectControls() {
    connect(RichEdit1, &TPreviewView::PositionChanged, this,
            [this](int percent) { Label1->setText(QStringLiteral("%1%").arg(percent)); });
    connect(RichEdit1, &TPreviewView::FileChanged, StatusBar1,
            [this](const QString& notice) { StatusBar1->showMessage(notice); });
    // By chapters, the marks learn the book's cuts from the list.
    connect(Panel1, &TCutListPanel::Listed, this, &TForm2::CutsListed);
    connect(RichEdit1, &TPreviewView::FindRequested, FindBar1, &TFindBar::Open);
    connect(RichEdit1, &TPreviewView::CutListRequested, this, &TForm2::ToggleCutList);
    connect(Panel1, &TCutListPanel::EntryChosen, RichEdit1, &TPreviewView::ScrollTo);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated, this,
            &TForm2::ToggleCutList);
    const auto addShortcut = [this](const QKeySequence& keys, void (TFindBar::*command)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, FindBar1, command);
    };
    addShortcut(QKeySequence::Find, &TFindBar::Open);
    addShortcut(QKeySequence::FindNext, &TFindBar::FindNext);
    addShortcut(QKeySequence::FindPrevious, &TFindBar::FindPrevious);
}

QString TForm2::LoadFile(const QByteArray& path, std::optional<tarnu::TSourceEncoding> encoding) {
    TBusyCursor busy; // a slow disk can make even the first screen take a moment
    TSourceOpening opening = TPreviewSource::Open(path, encoding);
    if (!opening.Source) // a sentence of the error box, with its full stop
        return opening.FailureText(path) + QLatin1Char('.');
    FindBar1->Stop(); // a search of the file shown before
    StatusBar1->clearMessage();
    Panel1->Clear(); // it lists the file shown before
    RichEdit1->SetSource(std::move(opening.Source));
    sizeLooked_ = RichEdit1->Source()->Size();
    atPathLooked_ = true;
    ListCuts();
    return {};
}

void TForm2::SetDivisionChoice(const TDivisionChoice& choice) {
    if (choice == RichEdit1->DivisionChoice())
        return;
    RichEdit1->SetDivisionChoice(choice);
    ListCuts();
}

void TForm2::SetPieceNames(const TPieceNames& names) {
    if (names == names_)
        return;
    names_ = names;
    ListCuts();
}

bool TForm2::CutListOpen() const {
    // The list's own state, kept while the window is closed.
    return !Panel1->isHidden();
}

void TForm2::LookAtFile() {
    const TPreviewSource* source = RichEdit1->Source();
    if (!source)
        return;
    const qint64 size = source->Size();
    const bool atPath = source->IsAtItsPath();
    if (size == sizeLooked_ && atPath == atPathLooked_)
        return;
    sizeLooked_ = size;
    atPathLooked_ = atPath;
    RichEdit1->Refresh(); // shows the text as it is now, and says what changed
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fileLook_->start();
    if (!event->spontaneous())
        ListCuts(); // the list left open is filled again as the preview opens again
}

void TForm2::ToggleCutList() {
    if (CutListOpen()) {
        Panel1->hide();
        ListCuts(); // stopped, unless the marks learn from it
        return;
    }
    Panel1->show();
    if (Splitter1->sizes().value(1) <= 0)
        Splitter1->setSizes({width() * 2 / 3, width() / 3});
    ListCuts();
}

void TForm2::ListCuts() {
    const TDivisionChoice& choice = RichEdit1->DivisionChoice();
    const bool marksLearn = choice.Way == tarnu::TPieceWay::Chapters && RichEdit1->Source();
    // The list shown names the pieces the division would make. One made
    // for the marks alone is named too when its pieces are the way's, so
    // that the list opens at once, and counts the way's pieces otherwise.
    if (CutListOpen() && isVisible())
        Panel1->List(RichEdit1->Source(), choice, names_);
    else if (marksLearn && CutsAreTheWays(names_))
        Panel1->List(RichEdit1->Source(), choice, names_);
    else if (marksLearn)
        Panel1->List(RichEdit1->Source(), choice);
    else
        Panel1->Clear();
    ShowMarksNotice(marksLearn && Panel1->IsListing()
                        ? QStringLiteral("分割点暂按基本规则标出，正在通读全书学习它的标题……")
                        : QString());
}

void TForm2::CutsListed() {
    const std::optional<TPieceNames>& names = Panel1->ListedNames();
    const bool marksLearn = Panel1->ListedChoice() == RichEdit1->DivisionChoice() &&
                            Panel1->ListedChoice().Way == tarnu::TPieceWay::Chapters &&
                            (!names || CutsAreTheWays(*names));
    if (marksLearn && names && Panel1->StoppedAtName() && !(CutListOpen() && isVisible())) {
        // A name the division could not create stops no mark: the book is
        // listed again for the marks, unnamed.
        Panel1->List(RichEdit1->Source(), RichEdit1->DivisionChoice());
        return;
    }
    if (marksLearn)
        RichEdit1->LearnCuts(Panel1->CutOffsets(), Panel1->ListedUpTo());
    ShowMarksNotice({});
}

void TForm2::ShowMarksNotice(const QString& notice) {
    if (!notice.isEmpty())
        StatusBar1->showMessage(notice);
    else if (!marksNotice_.isEmpty() && StatusBar1->currentMessage() == marksNotice_)
        StatusBar1->clearMessage(); // a notice of the file's that came since stays
    marksNotice_ = notice;
}

void TForm2::closeEvent(QCloseEvent* event) {
    fileLook_->stop();
    FormClose();
    event->accept(); // hides the window, which lives on with its text and caption
}

void TForm2::FormClose() {
    emit closed();
}
