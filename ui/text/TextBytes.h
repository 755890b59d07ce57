#pragma once

// How the window's texts become bytes, and bytes become texts.
//
// The files people divide are UTF-8 or, often still, GBK; a marker typed in
// the window must match the bytes of the file it is meant for, and the
// preview must show what the marker matches. File names are bytes that are
// usually UTF-8; a name that is not keeps its bytes through the fields.

#include <QByteArray>
#include <QString>

#include "engine/SourceEncoding.h"

// The encoding a text file is read in, told by the engine's rule, so that the
// window and the command line take a marker alike.
using TSourceEncoding = tarnu::TSourceEncoding;

// The bytes looked at to tell a file's encoding.
inline constexpr qsizetype EncodingSampleSize = tarnu::EncodingSampleSize;

// UTF-8 when the bytes are valid UTF-8, a character cut at their end
// counting as valid; GB18030 otherwise.
TSourceEncoding DetectEncoding(QByteArrayView sample);

// The text in the encoding, as the bytes a file in that encoding holds.
QByteArray EncodeText(const QString& text, TSourceEncoding encoding);

// The bytes of a file in the encoding, as text, decoded as the preview
// decodes them (tarnu::TUtf16Decoder): each unit that decodes to nothing
// becomes the replacement character.
QString DecodeText(QByteArrayView bytes, TSourceEncoding encoding);

// A file name's bytes as text: UTF-8, with each byte that is not part of
// valid UTF-8 kept as a code point from U+DC80 to U+DCFF.
QString PathText(QByteArrayView bytes);

// The inverse of PathText: the text as UTF-8, with U+DC80 to U+DCFF turned
// back into the bytes they stand for.
QByteArray PathBytes(const QString& text);
