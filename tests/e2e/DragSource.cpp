// A small window that drags files, as a file manager does: press the left
// button on it and move. Its caption is "tarnu-drag-source"; the files are
// the arguments. With --clipboard it prints the clipboard's text instead, as
// a box copied it with Ctrl+C, and ends.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

class DragSource : public QLabel {
public:
    explicit DragSource(const QStringList& paths)
        : QLabel(paths.join(QLatin1Char('\n'))), paths_(paths) {
        setWindowTitle(QStringLiteral("tarnu-drag-source"));
        setAlignment(Qt::AlignCenter);
        resize(200, 100);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressedAt_).manhattanLength() <
                QApplication::startDragDistance())
            return;
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths_)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        data->setText(paths_.join(QLatin1Char('\n'))); // as file managers offer it
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QStringList paths_;
    QPoint pressedAt_;
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    if (QByteArray(argv[1]) == "--clipboard") {
        std::fputs(QGuiApplication::clipboard()->text().toUtf8().constData(), stdout);
        return 0;
    }
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    DragSource source(paths);
    source.move(20, 20);
    source.show();
    return application.exec();
}
