#pragma once

// The words for why the divide command does not start: a source it cannot
// read, a marker that no line can begin with, or a pattern that does not
// compile. The command line refuses the same inputs.

#include "engine/SourceEncoding.h"
#include "ui/qt/MessageBox.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

// The box for a source that could not be opened for reading, by the reason
// (errno): a name that leads to no file asks for a source file; a file that
// is there but cannot be read says why. No owner is set.
TMessageBox SourceRefusalBox(const QByteArray& path, int errorCode);

// The box for a source in UTF-32, which no division reads: its byte order
// mark says so. No owner is set.
TMessageBox Utf32RefusalBox(const QByteArray& path);

// The box for a marker whose bytes, in the source's encoding, have the fault
// (not None) and the length: an empty marker asks for one. No owner is set.
TMessageBox MarkerRefusalBox(tarnu::TMarkerFault fault, std::size_t markerLength);

// Why the pattern does not compile, as the window says it wherever it does:
// PCRE2's reason, in Chinese where it is a common one, and the position
// where it went wrong, counted in characters from 1. Nothing when it
// compiles.
[[nodiscard]] std::optional<QString> PatternFault(const QString& pattern);

// The box for the pattern field's text when it cannot be used: an empty
// field asks for a pattern; one that does not compile says its PatternFault.
// Nothing when the pattern can be used. No owner is set.
[[nodiscard]] std::optional<TMessageBox> PatternRefusalBox(const QString& pattern);
