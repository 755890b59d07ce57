#pragma once

// The words for a source's encoding: its name, why it was taken, and a
// character that could not be written in the pieces' encoding.

#include "engine/SourceEncoding.h"

#include <QByteArray>
#include <QString>

#include <string>

// The encoding's name as the window shows it: UTF-8, GB18030, Big5,
// UTF-16LE, UTF-16BE.
QString EncodingName(tarnu::TSourceEncoding encoding);

// An iconv name as the window shows it: one of the five by EncodingName,
// any other as it is.
QString OutputEncodingName(const std::string& iconvName);

// Why detection took the encoding, in a few words.
QString EncodingReasonText(tarnu::TEncodingReason reason);

// The status bar's line for a chosen source: "源文件编码：UTF-16LE（字节顺序标记）";
// a UTF-32 source is said to be one that is not divided.
QString SourceEncodingText(const tarnu::TEncodingDetection& detection);

// The character at the start of the source's bytes that could not be written
// in the output encoding: by its code point and itself when it decodes
// ("字符U+00E9（é）无法用GB18030编码写出"), by its bytes when it does not
// ("字节0xA4 0x40不是Big5字符").
QString UnconvertedCharacterText(const QByteArray& bytes, tarnu::TSourceEncoding encoding,
                                 const QString& outputEncoding);
