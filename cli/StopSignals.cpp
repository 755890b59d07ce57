#include "cli/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace tarnu::cli {

namespace {

// Lock-free (see TStopFlag), so the handler may store to it.
TStopFlag ReceivedSignal = 0;

void RememberStop(int reason) {
    int none = 0;
    ReceivedSignal.compare_exchange_strong(none, reason);
}

void RememberSignal(int signal) {
    RememberStop(signal);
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

const TStopFlag* StopSignal() {
    return &ReceivedSignal;
}

void RequestStop() {
    RememberStop(OwnStop);
}

} // namespace tarnu::cli
