#include "ui/main/DivisionOptions.h"

bool OptionsValid(const TDivisionOptions& options) {
    return options.GroupSize >= 1;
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
}
