#pragma once

// The set-up and clean-up that window tests repeat: the tool's windows made
// afresh for each test function with the main window on screen, and
// destroyed after it with no window left open.

#include "Startup.h"
#include "Unit1.h"
#include "WindowTest.h"

#include <QObject>
#include <QTest>

class TWindowTest : public QObject {
    Q_OBJECT

protected:
    // Called before the windows are made (the test's files, say).
    virtual void BeforeWindows() {}
    // Called once the main window is on screen (the test's starting state).
    virtual void WindowsShown() {}
    // Called after the windows are destroyed (to remove the test's files, say).
    virtual void WindowsDestroyed() {}

private slots:
    void init() {
        BeforeWindows();
        if (QTest::currentTestFailed())
            return;
        CreateWindows();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        WindowsShown();
    }

    void cleanup() {
        DestroyWindows();
        VerifyNoWindowLeftOpen();
        WindowsDestroyed();
    }
};
