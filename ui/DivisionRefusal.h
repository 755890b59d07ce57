#pragma once

// The words for why the divide command does not start: a source it cannot
// read, or a marker that no line can begin with. The command line refuses
// the same inputs.

#include "MessageBox.h"
#include "SourceEncoding.h"

#include <QByteArray>
#include <cstddef>

// The box for a source that could not be opened for reading, by the reason
// (errno): a name that leads to no file asks for a source file; a file that
// is there but cannot be read says why. No owner is set.
TMessageBox SourceRefusalBox(const QByteArray& path, int errorCode);

// The box for a marker whose bytes, in the source's encoding, have the fault
// (not None) and the length: an empty marker asks for one. No owner is set.
TMessageBox MarkerRefusalBox(tarnu::TMarkerFault fault, std::size_t markerLength);
