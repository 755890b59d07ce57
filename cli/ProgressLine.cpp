#include "cli/ProgressLine.h"

#include "cli/Diagnostics.h"
#include "engine/PosixIO.h"
#include "engine/ProgressFigures.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <unistd.h>

namespace tarnu::cli {

namespace {

constexpr std::int64_t TerminalIntervalMs = 250; // four times a second
constexpr std::int64_t PlainIntervalMs = 1000;   // a log gets a line a second

// Bytes in binary units, three figures at most: "512 B", "3.5 KiB", "1.0 GiB", "153 MiB".
std::string Size(double bytes) {
    static const char* const Units[MostBytePower + 1] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    const TScaledBytes size = ScaledBytes(bytes);
    char text[32];
    if (size.Power == 0 || size.Value >= 100)
        std::snprintf(text, sizeof text, "%.0f %s", size.Value, Units[size.Power]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", size.Value, Units[size.Power]);
    return text;
}

// A duration as H:MM:SS, or M:SS under an hour.
std::string Clock(double seconds) {
    const auto whole = static_cast<std::int64_t>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", whole / 3600,
                      static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
    else
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60),
                      static_cast<int>(whole % 60));
    return text;
}

// The mean rate, once there is time to take it over.
std::string Rate(const TProgressFigures& figures, double seconds) {
    return seconds > 0 ? Size(figures.BytesPerSecond) + "/s" : "-- B/s";
}

} // namespace

std::string ProgressText(const TDivisionProgress& progress, double seconds) {
    const TProgressFigures figures = ProgressFigures(progress, seconds);
    if (figures.TotalBytes == 0)
        return Size(static_cast<double>(figures.BytesRead)) + ", " + Pieces(figures.PieceCount) +
               ", " + Rate(figures, seconds);
    return Size(static_cast<double>(figures.BytesDone)) + " of " +
           Size(static_cast<double>(figures.TotalBytes)) + " (" + std::to_string(figures.Percent) +
           "%), " + Pieces(figures.PieceCount) + ", " + Rate(figures, seconds) + ", " +
           (figures.SecondsLeft >= 0 ? Clock(figures.SecondsLeft) : std::string("--:--")) + " left";
}

std::string FinalProgressText(const TDivisionProgress& progress, double seconds) {
    const TProgressFigures figures = ProgressFigures(progress, seconds);
    char bytes[96];
    std::snprintf(bytes, sizeof bytes, "%" PRIu64 " bytes (%s) read, ", figures.BytesRead,
                  Size(static_cast<double>(figures.BytesRead)).c_str());
    char time[32];
    std::snprintf(time, sizeof time, ", %.1f s, ", seconds);
    return bytes + Pieces(figures.PieceCount) + time + Rate(figures, seconds);
}

TProgressLine::TProgressLine(int fd)
    : fd_(fd), terminal_(::isatty(fd) == 1), start_(CoarseMilliseconds()), lastShown_(start_) {}

void TProgressLine::Update(const TDivisionProgress& progress) {
    latest_ = progress;
    const std::int64_t now = CoarseMilliseconds();
    if (now - lastShown_ < (terminal_ ? TerminalIntervalMs : PlainIntervalMs))
        return;
    lastShown_ = now;
    Show(ProgressText(progress, static_cast<double>(now - start_) / 1000), false);
}

void TProgressLine::Clear() {
    if (shownLength_ == 0)
        return;
    Show("", false);
    shownLength_ = 0;
}

void TProgressLine::Finish() {
    const double seconds = static_cast<double>(CoarseMilliseconds() - start_) / 1000;
    Show(FinalProgressText(latest_, seconds), true);
}

// On a terminal the line goes back to its start and covers what the last
// one left; elsewhere each showing is a line of its own.
void TProgressLine::Show(const std::string& text, bool final) {
    std::string line;
    if (terminal_) {
        line = "\r" + text;
        if (text.size() < shownLength_)
            line.append(shownLength_ - text.size(), ' ');
        shownLength_ = text.size();
        if (final)
            line += '\n';
        else if (text.empty())
            line += '\r';
    } else if (!text.empty()) {
        line = text + "\n";
    }
    // A message that cannot be shown is dropped: progress must not stop the division.
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t written = ::write(fd_, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
}

} // namespace tarnu::cli
