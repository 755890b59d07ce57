/*
 * The handlers only record the signal number, which ThrowIfInterrupted later turns into a
 * TBenchError where throwing is allowed.
 */
#include "Interruption.h"

#include "BenchError.h"

#include <csignal>

namespace tarnu::bench {

namespace {

// Zero means no signal yet; a handler may write a volatile sig_atomic_t that ordinary code reads.
volatile std::sig_atomic_t interruptingSignal = 0;

void NoteSignal(int signal) {
    interruptingSignal = signal;
}

} // namespace

void NoteInterruptions() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART needed: every blocking call here retries on EINTR.
    for (const int signal : {SIGINT, SIGTERM}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            ThrowSystemError("cannot install the handler for signal", std::to_string(signal));
    }
}

void ThrowIfInterrupted() {
    if (interruptingSignal != 0)
        throw TBenchError("interrupted by signal " + std::to_string(interruptingSignal));
}

} // namespace tarnu::bench
