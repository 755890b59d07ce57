#pragma once

// The signals that ask the divider to stop: SIGINT, SIGTERM and SIGHUP set a
// flag that the division looks at between two lines and inside a long line,
// so it closes its piece on a whole line instead of dying in the middle of one.

#include "engine/PosixIO.h"

namespace tarnu::cli {

// Catches the stop signals. One that was ignored when the program started
// stays ignored (nohup, or a shell's background job), as shells expect.
// SIGXFSZ is ignored, so that a file-size limit fails a write instead of
// ending the program.
void CatchStopSignals();

// Nonzero once a stop was asked for: the number of the first stop signal,
// or OwnStop.
const TStopFlag* StopSignal();

// What StopSignal holds when the program asked itself to stop.
inline constexpr int OwnStop = -1;

// Asks the division to stop as a stop signal does, for a reason of the
// program's own (its list could not be written). The first request stays:
// a later signal does not change the flag, nor this one a signal's.
void RequestStop();

} // namespace tarnu::cli
