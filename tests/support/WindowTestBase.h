#pragma once

// The set-up and clean-up that window tests repeat: the tool's windows made
// afresh for each test function with the main window on screen, and
// destroyed after it with no window left open; and a folder for the test's
// files, emptied after each test function.

#include "app/Startup.h"
#include "tests/support/WindowTest.h"
#include "ui/main/Unit1.h"
#include "ui/main/WindowMemory.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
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
        ForgetWindowMemory(); // each test starts as at a first start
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

// Waits until no division runs in the main window: the one started has been
// reported, its box answered. False when one still runs after a long time.
inline bool DivisionEnded() {
    return QTest::qWaitFor([] { return !Form1->IsDividing(); }, 30000);
}

// A window test with a folder of its own for the files it writes.
class TFolderWindowTest : public TWindowTest {
    Q_OBJECT

protected:
    QString Folder() const { return dir_.path(); }
    // The path of a name inside the folder.
    QString Path(const QString& name) const { return dir_.filePath(name); }

    void BeforeWindows() override { QVERIFY(dir_.isValid()); }
    void WindowsDestroyed() override { EmptyFolder(); }

    // Removes everything in the folder, names that are not UTF-8 too, which
    // QDir cannot remove; fails the running test when something stays.
    void EmptyFolder();

private:
    QTemporaryDir dir_;
};
