#include "Unit2.h"

#include "BusyCursor.h"
#include "Unit1.h"
#include "WindowFonts.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing it only hides it
    // An ordinary window: the main window, which stays on top, stays in front of it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("预览"));
    setFont(WindowFont());
    resize(688, 453);

    RichEdit1 = new TPreviewView(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);
}

void TForm2::LoadFile(const QByteArray& path) {
    TBusyCursor busy; // a slow disk can make even the first screen take a moment
    RichEdit1->SetSource(TPreviewSource::Open(path));
}

void TForm2::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept(); // hides the window, which lives on with its text and caption
}

void TForm2::FormClose() {
    Form1->BitBtn4->setText(QStringLiteral("预览&V"));
}
