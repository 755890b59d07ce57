#pragma once

// Start-up and shut-down of the tool's three windows.

// Creates the main window, shown at once, then the preview window and the
// about box, both hidden.
void CreateWindows();

// Destroys the windows, the last created first.
void DestroyWindows();

// The whole program: the application object, the windows, the message loop.
int RunTarnu(int argc, char** argv);
