#pragma once

// --progress: how far a division has come, on standard error, in the manner
// of dd status=progress.

#include "engine/DivideFile.h"

#include <cstdint>
#include <string>

namespace tarnu::cli {

// What one line says: the bytes read and, with a known total, the total, the
// percentage and the time left; the pieces so far and the mean rate.
// `seconds` is the time since the division began.
std::string ProgressText(const TDivisionProgress& progress, double seconds);

// The line at the end: the bytes read, the pieces, the time taken and the rate.
std::string FinalProgressText(const TDivisionProgress& progress, double seconds);

// Shows a division's progress on a descriptor (standard error). On a
// terminal, one line that is written over in place at most four times a
// second; elsewhere (a file, a pipe), a plain line per update, at most one a
// second, with no carriage return.
class TProgressLine {
public:
    explicit TProgressLine(int fd);

    // Takes the latest figures, from the division's Progress; shows them
    // when the last showing is old enough. Cheap when it is not.
    void Update(const TDivisionProgress& progress);

    // Takes the line off a terminal, so that another message can be written
    // there; the next update shows it again.
    void Clear();

    // Writes the final line with the latest figures, however the division ended.
    void Finish();

private:
    void Show(const std::string& text, bool final);

    int fd_;
    bool terminal_;
    std::int64_t start_;          // when the division began, in milliseconds
    std::int64_t lastShown_;      // when a line was last shown
    std::size_t shownLength_ = 0; // of the line now on the terminal; 0 when none
    TDivisionProgress latest_{};
};

} // namespace tarnu::cli
