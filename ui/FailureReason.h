#pragma once

// The words for why the system refused: the division's boxes and the
// preview's give the same reason for the same error.

#include <QString>

// A short Chinese reason for the common system errors (errno), the system's
// own text for the others, and an empty text for 0, which names no reason.
QString FailureReason(int errorCode);
