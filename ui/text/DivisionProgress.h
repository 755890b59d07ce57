#pragma once

// The words for how far a running division has come, as the help line shows
// them while it runs.

#include "engine/DivideFile.h"

#include <QString>

// "正在分割：37%，已分割成12个文件（412 MB/s）": the percentage when the
// source's size is known, the bytes read when it is not (a pipe), the pieces
// so far and the mean rate since the division began `seconds` ago, once
// there has been time enough to take it.
[[nodiscard]] QString DivisionProgressText(const tarnu::TDivisionProgress& progress,
                                           double seconds);
