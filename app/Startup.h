#pragma once

// Start-up and shut-down of the tool's three windows.

// Creates the main window, shown at once, then the preview window and the
// about box, both hidden.
void CreateWindows();

// Destroys the windows, the last created first.
void DestroyWindows();

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which
// the division reports, instead of killing the program with SIGXFSZ.
void IgnoreFileSizeSignal();

// The whole program: the application object, the windows, the message loop.
int RunTarnu(int argc, char** argv);
