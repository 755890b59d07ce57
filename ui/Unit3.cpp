#include "Unit3.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing it only hides it
    setWindowTitle(QStringLiteral("About"));
}
