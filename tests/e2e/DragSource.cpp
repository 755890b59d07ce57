// A small window that drags one file, as a file manager does: press the left
// button on it and move. Its caption is "tarnu-drag-source"; the file is the
// first argument.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

class DragSource : public QLabel {
public:
    explicit DragSource(const QString& path) : QLabel(path), path_(path) {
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
        data->setUrls({QUrl::fromLocalFile(path_)});
        data->setText(path_); // as file managers offer it
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QString path_;
    QPoint pressedAt_;
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.move(20, 20);
    source.show();
    return application.exec();
}
