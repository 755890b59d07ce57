#pragma once

// The preview window: the source file, read-only, in a view that fills it.

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner = nullptr);
};

extern TForm2* Form2;
