#pragma once

// The file the preview shows, read where it is looked at: nothing of it is
// held but what is on screen, so a file of any size opens at once.

#include "ui/text/TextBytes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include <sys/types.h>

// A run of one line's text, from one character boundary to another, decoded,
// with the byte offset in the file of every character.
struct TDecodedRun {
    qint64 Begin = 0; // byte offsets in the file
    qint64 End = 0;
    QString Text;
    // Offsets[i] is the byte offset from Begin of the character that
    // Text[i] belongs to; Offsets[Text.size()] is End - Begin.
    std::vector<qint32> Offsets;

    qint64 OffsetOf(qsizetype index) const { return Begin + Offsets[index]; }
    // The index of the first character that starts at or after the offset.
    qsizetype IndexOf(qint64 offset) const;
};

// Where a line ends, seen from a place in it.
struct TLineEnd {
    qint64 End = -1;  // the offset of its line end (or of the file's end); -1: not within reach
    qint64 Next = -1; // the start of the line after it; -1 when there is none
};

class TPreviewSource;

// A file opened for the preview, or why it could not be.
struct TSourceOpening {
    std::unique_ptr<TPreviewSource> Source; // empty when it failed
    int Error = 0;                          // the errno: EINVAL for a name with a NUL, EISDIR for a
                                            // folder, ENOTSUP for no regular file
    bool ReadFailed = false;                // opened, but its first bytes could not be read

    // What to tell the user of a failure to open the file named by the bytes.
    QString FailureText(const QByteArray& path) const;
};

class TPreviewSource {
public:
    // Opens the regular file named by the bytes.
    static TSourceOpening Open(const QByteArray& path);

    ~TPreviewSource();
    TPreviewSource(const TPreviewSource&) = delete;
    TPreviewSource& operator=(const TPreviewSource&) = delete;

    TSourceEncoding Encoding() const { return encoding_; }

    // The file's size now: it may change while it is shown.
    qint64 Size() const;

    // Whether the name it was opened by still names this file: false once
    // it is deleted, moved away or replaced.
    bool IsAtItsPath() const;

    // Up to length bytes from the offset; fewer where the file ends.
    QByteArray Read(qint64 offset, qint64 length) const;

    // Whether a line starts at the offset: the file's start, or just after
    // a line end. Lines end where the division ends them, at CR LF or LF; a
    // lone CR is a character of its line.
    bool IsLineStart(qint64 offset) const;

    // The length of the line end just before a line start, 0 at the file's start.
    int LineEndLengthBefore(qint64 lineStart) const;

    // The start of the line that holds the offset, looking back at most
    // reach bytes; -1 when it lies further back.
    qint64 LineStartWithin(qint64 offset, qint64 reach) const;

    // The end of the line that holds the offset, looking ahead at most reach bytes.
    TLineEnd LineEndWithin(qint64 offset, qint64 reach) const;

    // A character boundary at or before the offset and not before floor, found
    // without decoding from the line's start. Exact for UTF-8; for GB18030
    // exact in text of double-byte characters and single bytes.
    qint64 CharacterBoundaryBefore(qint64 offset, qint64 floor) const;

    // Decodes the bytes from begin, a character boundary, up to end. When
    // endsLine is false the run stops at the last character that ends at or
    // before end, so that no character is cut in two.
    TDecodedRun Decode(qint64 begin, qint64 end, bool endsLine) const;

    // The text from one character boundary to another, every line end as LF.
    // A lone CR stays in it.
    QString TextBetween(qint64 begin, qint64 end) const;

    // The open file, for a search that reads it on another thread through a
    // duplicate of it.
    int Descriptor() const { return descriptor_; }

private:
    TPreviewSource(int descriptor, TSourceEncoding encoding, const QByteArray& path);

    int descriptor_;
    TSourceEncoding encoding_;
    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};
