#pragma once

// What the window's 分割选项 add to a division beyond where pieces begin:
// the command line's --title-names, --group and --line-bytes, each kept as the
// window remembers it.

#include "engine/DivideFile.h"

#include "engine/SourceEncoding.h"

#include <cstdint>
#include <optional>

struct TDivisionOptions {
    bool TitleNames = false;         // a space and the piece's title after its number
    std::int64_t GroupSize = 1;      // pieces, as the way makes them, written to one file
    std::uint64_t MaxPieceBytes = 0; // the most a piece holds, CR LF counted; 0: no limit
    // The source read in this encoding (--encoding); nothing: detected.
    std::optional<tarnu::TSourceEncoding> SourceEncoding{};
    // The pieces written in this one (--output-encoding); nothing: the source's bytes.
    std::optional<tarnu::TSourceEncoding> OutputEncoding{};

    bool operator==(const TDivisionOptions&) const = default;
};

// The most chapters a file may take, and the largest size limit, in the
// options' dialogs: far above any book, and within what a spin box holds.
inline constexpr int MaxGroupSize = 100000;
inline constexpr int MaxPieceLimitValue = 999999;

// Whether the options are ones the window can divide with: a group of 1 or
// more pieces.
[[nodiscard]] bool OptionsValid(const TDivisionOptions& options);

// The source's encoding as a division takes it: the one chosen, with the
// byte order mark the open file begins with in it (as --encoding does), or
// what detection finds when none is chosen.
[[nodiscard]] tarnu::TEncodingDetection
SourceDetection(int fd, std::optional<tarnu::TSourceEncoding> chosen);

// The request with the options taken in, as the command line takes its
// --title-names, --group, --line-bytes and --output-encoding in a UTF-8
// terminal: titles in
// UTF-8, as the window writes its file names, and the pieces cut by size as
// parts of the piece the way began.
void ApplyDivisionOptions(const TDivisionOptions& options, tarnu::TDivisionRequest& request);
