#pragma once

// Ctrl-C and SIGTERM end the benchmark through its ordinary failure path, so
// the scratch folder, which holds gigabytes at the default size, is removed.

namespace tarnu::bench {

// Installs SIGINT and SIGTERM handlers that only note the signal. A child
// started afterwards gets the default actions back when it calls exec.
void NoteInterruptions();

// Throws TBenchError when SIGINT or SIGTERM has arrived since
// NoteInterruptions.
void ThrowIfInterrupted();

} // namespace tarnu::bench
