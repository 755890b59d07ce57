#include "Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing it only hides it
    setWindowTitle(QStringLiteral("预览"));
    resize(688, 453);
}
