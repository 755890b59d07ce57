#pragma once

// The words for how a division ended: the box the divide command shows, its
// text also going to the help line.

#include "engine/DivideFile.h"
#include "ui/qt/MessageBox.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What the window knows of a division beyond its result.
struct TDivisionFacts {
    QString Folder{};              // the absolute folder the pieces went to; empty: not told
    std::int64_t MarkedPieces = 0; // pieces that took the "@" name, their numbered one taken
    bool NoHeadingFound = false;   // by chapters, no heading began a piece
    // The source's encoding, and the pieces' as the user chose it (empty:
    // the source's): a character that did not convert is named in them.
    std::optional<tarnu::TSourceEncoding> Encoding{};
    QString OutputEncoding{};
};

// The result box for the division's result: "分割成功！" with the piece
// count, or "分割未完成！" with a warning icon, saying where and why the
// division stopped: a piece that could not be written with the line it
// stopped at. No owner is set. A division that completed also names the
// folder and the pieces that took "@" names, one sentence a line; one by
// chapters that found no heading says so, and asks (OK, Cancel) whether to
// show the preview's list of the pieces.
TMessageBox DivisionReportBox(const tarnu::TDivisionResult& result,
                              const TDivisionFacts& facts = {});

// Why a division stops at a piece's name, as the result box says it: with
// PieceNotWritten "无法写入文件“…”（reason）", with PieceIsSource
// "文件“…”是源文件"; empty with any other status. The preview's list of the
// pieces says it too, where its dry run stops.
QString PieceNameFailure(const tarnu::TDivisionResult& result);

// The box's text on one line, for the help line.
QString HelpLineText(const TMessageBox& box);

// A book of a shelf, as the shelf's result box lists it.
struct TShelfBook {
    QString Name{};                  // the file's path as the user knows it
    tarnu::TDivisionResult Result{}; // how its division ended
    std::int64_t MarkedPieces = 0;
    bool Divided = false; // its division ran; false: the shelf was stopped before it
    QString Failure{};    // what made its division fail outside the engine, if anything
};

// The result box of a shelf: how many books were divided, the folder, and a
// line for each book with its piece count or why it failed. "分割成功！" when
// every book completed, "分割未完成！" with a warning icon otherwise.
TMessageBox ShelfReportBox(const QList<TShelfBook>& books, const QString& folder);

// "第2/10本：" before a shelf's progress on the help line: the book and the shelf's size.
QString ShelfBookPrefix(qsizetype book, qsizetype books);
