#pragma once

// The words for how a division ended: the box the divide command shows, its
// text also going to the help line.

#include "engine/DivideFile.h"
#include "ui/qt/MessageBox.h"

// The result box for the division's result: "分割成功！" with the piece
// count, or "分割未完成！" with a warning icon, saying where and why the
// division stopped: a piece that could not be written with the line it
// stopped at. No owner is set.
TMessageBox DivisionReportBox(const tarnu::TDivisionResult& result);
