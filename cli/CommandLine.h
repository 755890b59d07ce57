#pragma once

// What the command line asks for, read as GNU tools read theirs: options
// before or after the operands, `--` ends the options, and --help and
// --version win wherever they stand.

#include "SourceEncoding.h"

#include <optional>
#include <string>

namespace tarnu::cli {

struct TCommandLine {
    std::string Source; // "-" for standard input
    std::string TargetBase;
    std::string Marker = "\\E";
    std::optional<TSourceEncoding> Encoding; // given by --encoding
    bool RawMarker = false;
    bool Verbose = false;
    bool Progress = false; // --progress: how far the division has come, on standard error
};

// What to do after reading the command line.
enum class TCommandLineAction {
    Divide,
    ShowHelp,
    ShowVersion,
    Refuse, // bad arguments; the reason is said already
};

struct TParsedCommandLine {
    TCommandLineAction Action = TCommandLineAction::Refuse;
    TCommandLine CommandLine;
};

// Reads the arguments. On bad arguments it says why on standard error,
// followed by a line that points to --help.
TParsedCommandLine ParseCommandLine(int argc, char** argv);

} // namespace tarnu::cli
