#pragma once

// What the command line asks for, read as GNU tools read theirs: options
// before or after the operands, `--` ends the options, and --help and
// --version win wherever they stand.

#include "engine/DivideFile.h" // TPieceNaming
#include "engine/PieceStarts.h"
#include "engine/SourceEncoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnu::cli {

struct TCommandLine {
    std::string Source; // "-" for standard input
    std::string TargetBase;
    std::string Marker = "\\E";
    bool MarkerGiven = false;                // the MARKER operand, as opposed to the default
    std::optional<TSourceEncoding> Encoding; // given by --encoding
    std::string EncodingName;                // as --encoding gave it
    std::string OutputEncoding;              // --output-encoding; empty: the source's
    bool RawMarker = false;                  // with --regex: the pattern works on the line's bytes
    bool Verbose = false;
    bool Progress = false; // --progress: how far the division has come, on standard error
    TPieceWay Way = TPieceWay::Marker; // --chapters, --regex
    std::string Pattern;               // --regex: UTF-8 text, or bytes with RawMarker
    TPieceNaming Naming;               // --digits, --additional-suffix, --title-names
    bool DryRun = false;
    std::int64_t GroupSize = 1;      // --group
    std::uint64_t MaxPieceBytes = 0; // --line-bytes; 0 when not given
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

// Reads the arguments. On bad arguments (an unknown option, a wrong number
// of operands, --chapters with --regex or a MARKER, a --digits out of 1..9, a
// suffix with "/", a --group or --line-bytes that is no count from 1 below
// 2^63, a pattern that is no text in the terminal's character set or does
// not compile) it says why on standard
// error, followed by a line that points to --help.
[[nodiscard]] TParsedCommandLine ParseCommandLine(int argc, char** argv);

// A --line-bytes SIZE as GNU split reads it: a count from 1, optionally
// followed by K, M, G, T, P or E (powers of 1024, also as KiB ...) or KB, MB
// ... (powers of 1000); nothing when it is none, or 2^63 or more.
[[nodiscard]] std::optional<std::uint64_t> ByteCountNamed(const char* text);

} // namespace tarnu::cli
