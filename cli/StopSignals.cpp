#include "StopSignals.h"

#include <initializer_list>

namespace tarnu::cli {

namespace {

volatile std::sig_atomic_t ReceivedSignal = 0;

void RememberSignal(int signal) {
    if (ReceivedSignal == 0)
        ReceivedSignal = signal;
}

} // namespace

void CatchStopSignals() {
    struct sigaction catching {};
    catching.sa_handler = RememberSignal;
    sigemptyset(&catching.sa_mask);
    // No SA_RESTART: a read waiting on a pipe returns, and the division
    // looks at the flag.
    catching.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &catching, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

const volatile std::sig_atomic_t* StopSignal() {
    return &ReceivedSignal;
}

} // namespace tarnu::cli
