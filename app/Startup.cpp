#include "Startup.h"

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <csignal>

void CreateWindows() {
    Form1 = new TForm1;
    Form2 = new TForm2;
    AboutBox = new TAboutBox;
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

int RunTarnu(int argc, char** argv) {
    IgnoreFileSizeSignal();
    try {
        TApplication application(argc, argv);
        try {
            CreateWindows();
            application.exec();
        } catch (const std::exception& error) {
            ShowException(error);
        }
        DestroyWindows();
    } catch (const std::exception&) {
        // Without an application object there is no box to show it in.
    }
    return 0;
}
