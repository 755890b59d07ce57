#pragma once

// The signals that ask the divider to stop: SIGINT, SIGTERM and SIGHUP set a
// flag that the division looks at between two lines, so it closes its piece
// on a whole line instead of dying in the middle of one.

#include <csignal>

namespace tarnu::cli {

// Catches the stop signals. One that was ignored when the program started
// stays ignored (nohup, or a shell's background job), as shells expect.
// SIGXFSZ is ignored, so that a file-size limit fails a write instead of
// ending the program.
void CatchStopSignals();

// Nonzero once a stop signal arrived: the number of the first one.
const volatile std::sig_atomic_t* StopSignal();

} // namespace tarnu::cli
