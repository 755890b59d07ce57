#pragma once

// The preview benchmark's sources: large text files, the same bytes on every
// run and machine.

#include <QString>

// Writes about bytes bytes of a GBK novel: Chinese lines of 20 to 200 bytes,
// each ending in CR LF, with some ASCII words and numbers among the Chinese.
// Returns the file's size.
qint64 WriteGbkNovel(const QString& path, qint64 bytes);

// Writes about bytes bytes of lines of lineBytes bytes, each ending in CR LF,
// made of letters only, so that no line has a point to break it at.
qint64 WriteLongLetterLines(const QString& path, qint64 bytes, qint64 lineBytes);

// Writes about bytes bytes of GBK lines of lineBytes bytes, each ending in
// CR LF, made of Chinese characters only, with no space or punctuation: text
// whose line ends were lost, which may break between any two characters.
qint64 WriteLongChineseLines(const QString& path, qint64 bytes, qint64 lineBytes);
