#include "app/Startup.h"

#include "app/Application.h"
#include "ui/about/Unit3.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The current folder's path as bytes, whatever they are; empty when the
// folder is gone.
QByteArray CurrentFolder() {
    char* folder = ::get_current_dir_name();
    const QByteArray bytes(folder ? folder : "");
    std::free(folder);
    return bytes;
}

} // namespace

void IntroduceWindows(TForm1& main, TForm2& preview, TAboutBox& aboutBox) {
    main.MeetWindows(
        &preview,
        [&preview](const QByteArray& path, std::optional<tarnu::TSourceEncoding> encoding) {
            const QString failure = preview.LoadFile(path, encoding);
            if (!failure.isEmpty())
                return TForm1::TPreviewLoad{.Failure = failure};
            const TPreviewSource& shown = *preview.RichEdit1->Source();
            return TForm1::TPreviewLoad{
                .Failure = {},
                .Encoding = shown.Refused() ? std::nullopt : std::optional(shown.Encoding())};
        },
        &aboutBox);
    QObject::connect(&preview, &TForm2::closed, &main, &TForm1::PreviewClosed);
    main.MeetCutList([&preview] {
        if (!preview.Panel1->isVisible())
            preview.ToggleCutList();
    });
    // The preview marks where the pieces begin, as the main window's fields say.
    preview.SetDivisionChoice(main.DivisionChoice());
    QObject::connect(&main, &TForm1::DivisionChoiceChanged, &preview, &TForm2::SetDivisionChoice);
    // Its list of the pieces names them as the division would.
    preview.SetPieceNames(main.PieceNames());
    QObject::connect(&main, &TForm1::PieceNamesChanged, &preview, &TForm2::SetPieceNames);
}

void CreateWindows() {
    Form1 = new TForm1;
    Form2 = new TForm2;
    AboutBox = new TAboutBox;
    IntroduceWindows(*Form1, *Form2, *AboutBox);
}

void DestroyWindows() {
    delete AboutBox;
    AboutBox = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

QByteArray FileArgument(int argc, const char* const* argv) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith('-')))
            continue;
        QByteArray path = argument;
        // Relative to the folder it was started in, as the shell means it;
        // as given when that folder is gone.
        if (!path.startsWith('/')) {
            if (const QByteArray folder = CurrentFolder(); !folder.isEmpty())
                path = folder + '/' + argument;
        }
        return PathBytes(QDir::cleanPath(PathText(path)));
    }
    return {};
}

void TakeFileArgument(int argc, const char* const* argv) {
    const QByteArray file = FileArgument(argc, argv);
    if (!file.isEmpty())
        Form1->TakeFile(file);
}

int RunTarnu(int argc, char** argv) {
    IgnoreFileSizeSignal();
    int status = EXIT_FAILURE; // unless the loop ends as it should
    try {
        TApplication application(argc, argv);
        try {
            CreateWindows();
            TakeFileArgument(argc, argv); // argc and argv without Qt's own options now
            status = application.exec();
        } catch (const std::exception& error) {
            // The windows could not be made, or the loop broke: the box says
            // why, and the exit status that it failed.
            ShowException(error);
        }
        DestroyWindows();
    } catch (const std::exception& error) {
        // Without an application object there is no box to show it in.
        std::fprintf(stderr, "tarnu: %s\n", error.what());
    }
    return status;
}
