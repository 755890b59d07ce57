#include "ui/main/DivisionOptions.h"

#include <langinfo.h>

#include <string_view>

namespace {

// The encoding the window's file names are written in: the locale's, as
// QFile::encodeName writes them; UTF-8 unless it is a Chinese national one.
tarnu::TSourceEncoding FileNameEncoding() {
    const std::string_view codeset = ::nl_langinfo(CODESET);
    return codeset == "GB18030" || codeset == "GBK" || codeset == "GB2312"
               ? tarnu::TSourceEncoding::Gb18030
               : tarnu::TSourceEncoding::Utf8;
}

} // namespace

bool OptionsValid(const TDivisionOptions& options) {
    return options.GroupSize >= 1;
}

void ApplyDivisionOptions(const TDivisionOptions& options, tarnu::TDivisionRequest& request) {
    request.Naming.Titles = options.TitleNames;
    request.Naming.TitleEncoding = FileNameEncoding();
    request.GroupSize = options.GroupSize;
    request.MaxPieceBytes = options.MaxPieceBytes;
    // The window always has a way of dividing: a size limit cuts its pieces
    // into parts, as the command line does with a marker given.
    request.SizeCutsAreParts = true;
}
