#include "app/Application.h"

#include "ui/qt/MessageBox.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The title, as the name of the program; the windows' captions stay
    // exactly as the tool sets them.
    setApplicationName(QStringLiteral("Tarnu"));
    setDesktopFileName(QStringLiteral("tarnu"));
    setWindowIcon(QIcon(QStringLiteral(":/tarnu.xpm")));

    // The tool speaks Simplified Chinese: standard buttons and dialogs too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    // What Qt's catalog lacks, the tool brings along.
    auto* missing = new QTranslator(this);
    if (missing->load(QStringLiteral(":/translations/tarnu_zh_CN.qm")))
        installTranslator(missing);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // A bug, not a failure the tool reports: the box goes to the window
        // whose handler threw (the receiver, or the widget it belongs to),
        // when it can own one.
        QObject* owner = receiver;
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        ShowException(error, owner ? static_cast<QWidget*>(owner)->window() : nullptr);
    }
    return false;
}

QString ExceptionBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowException(const std::exception& error, QWidget* owner) {
    ShowMessageBox({.Text = ExceptionBoxText(QString::fromUtf8(error.what())),
                    .Caption = QStringLiteral("Tarnu"),
                    .Buttons = TMessageButtons::Ok,
                    .Icon = TMessageIcon::Error,
                    .Owner = owner});
}
