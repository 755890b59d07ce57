#pragma once

// What every window test shares: its main(), which runs the test inside the
// tool's own application object, the check that nothing was left open, and
// writing and reading a test's files.

#include "app/Application.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Fails the running test when a top-level window is still shown: a box or
// window left open would have kept a user waiting.
inline void VerifyNoWindowLeftOpen() {
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->windowTitle()));
}

// Writes the bytes as the whole file; fails the running test when it cannot.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The whole file, or "<missing>" when it cannot be read, which no test expects.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs the test class with Qt's own dialogs, in the tool's application
// object; closing the main window does not end the test run. What the
// window remembers goes to a configuration folder of the run's own, never
// the user's.
template <typename Test> int RunWindowTest(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir configuration;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuration.path());
    TApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

#define TARNU_WINDOW_TEST_MAIN(Test)                                                               \
    int main(int argc, char** argv) {                                                              \
        return RunWindowTest<Test>(argc, argv);                                                    \
    }
