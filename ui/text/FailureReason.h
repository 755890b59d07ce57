#pragma once

// The words for why the system refused: the division's boxes and the
// preview's give the same reason for the same error.

#include <QString>

// A short Chinese reason for the common system errors (errno), the system's
// own text for the others, and an empty text for 0, which names no reason.
QString FailureReason(int errorCode);

// Why a source could not be opened for reading (errno), as the divide
// command and the preview say it, by the engine's class of the failure
// (TSourceOpenFault), as the command line does: a name that leads to no file
// is missing, and a folder or a FIFO is not the text file it should be.
QString SourceOpenFailure(int errorCode);
