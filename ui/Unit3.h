#pragma once

// The about box: the tool's name, designer and function, and usage notes.

#include <QWidget>

class TAboutBox : public QWidget {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner = nullptr);
};

extern TAboutBox* AboutBox;
