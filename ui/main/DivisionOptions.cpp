#include "ui/main/DivisionOptions.h"

#include "engine/PosixIO.h"

#include <array>

bool OptionsValid(const TDivisionOptions& options) {
    return options.GroupSize >= 1;
}

tarnu::TEncodingDetection SourceDetection(int fd, std::optional<tarnu::TSourceEncoding> chosen) {
    if (!chosen)
        return tarnu::DetectFileSourceEncoding(fd);
    std::array<char, 4> start{}; // room for any byte order mark
    const ssize_t got = tarnu::ReadAt(fd, start.data(), start.size(), 0);
    return tarnu::NamedEncodingDetection(
        *chosen, std::string_view(start.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
}

void ApplyDivisionOptions(const TDivisionOptions& options, tarnu::TDivisionRequest& request) {
    request.Naming.Titles = options.TitleNames;
    // The window writes its file names in UTF-8, as it takes them (PathBytes).
    request.Naming.TitleEncoding = tarnu::TSourceEncoding::Utf8;
    request.GroupSize = options.GroupSize;
    request.MaxPieceBytes = options.MaxPieceBytes;
    // The window always has a way of dividing: a size limit cuts its pieces
    // into parts, as the command line does with a marker given.
    request.SizeCutsAreParts = true;
    request.OutputEncoding =
        options.OutputEncoding ? tarnu::IconvName(*options.OutputEncoding) : std::string();
}
