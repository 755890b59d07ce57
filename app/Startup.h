#pragma once

// Start-up and shut-down of the tool's three windows.

#include <QByteArray>

class TAboutBox;
class TForm1;
class TForm2;

// Creates the main window, shown at once, then the preview window and the
// about box, both hidden, and introduces them to each other.
void CreateWindows();

// What each window needs of the others, in one place: the main window opens
// the preview and the about box, and hears when the preview closes; the
// preview marks the pieces as the main window's choice says, from now on.
void IntroduceWindows(TForm1& main, TForm2& preview, TAboutBox& aboutBox);

// Destroys the windows, the last created first.
void DestroyWindows();

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which
// the division reports, instead of killing the program with SIGXFSZ.
void IgnoreFileSizeSignal();

// The file named on the command line (`tarnu FILE`, as a file manager
// starts it), as the bytes of an absolute path; empty when none is named.
// The arguments are those Qt left after taking its own options: the first
// one that is not an option counts, and "--" ends the options.
QByteArray FileArgument(int argc, const char* const* argv);

// Puts the file named on the command line, if any, in the main window as a
// drop does.
void TakeFileArgument(int argc, const char* const* argv);

// The whole program: the application object, the windows, the message loop.
// The exit status is the loop's, or EXIT_FAILURE when start-up failed (after
// a box that says why, or a line on standard error without a display).
[[nodiscard]] int RunTarnu(int argc, char** argv);
