#pragma once

// Runs one command as a child process and measures it from outside: the
// wall time it took and the most memory it held resident.

#include <string>
#include <vector>

namespace tarnu::bench {

struct TRunMeasure {
    double WallSeconds = 0;
    long PeakRssKiB = 0; // ru_maxrss of the child
};

struct TCommand {
    std::vector<std::string>
        Arguments;              // [0] names the program: a path, or a name looked up in PATH
    std::string StdoutPath;     // the child's standard output goes to this file
    bool SilenceStderr = false; // the child's standard error goes to /dev/null
};

// Starts the command without a shell and waits for it. The time runs from
// just before the child is made until wait4 returns. The peak counts the
// caller's resident anonymous memory too, so call it holding no big buffers.
// Throws TBenchError when the program cannot be started, or does not exit
// with status 0.
TRunMeasure RunTimed(const TCommand& command);

} // namespace tarnu::bench
