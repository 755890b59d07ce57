#pragma once

// The busy cursor over all of the tool's windows while an object of this
// class lives.

#include <QCursor>
#include <QGuiApplication>

class TBusyCursor {
public:
    explicit TBusyCursor(Qt::CursorShape shape = Qt::WaitCursor) {
        QGuiApplication::setOverrideCursor(shape);
    }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
