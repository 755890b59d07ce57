#pragma once

// The file the preview shows, read where it is looked at: nothing of it is
// held but what is on screen, so a file of any size opens at once. Its text's
// rules (lines, characters, decoding) are the engine's text model's.

#include "engine/TextModel.h"
#include "ui/text/TextBytes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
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

    // The index in Text of its first NUL or 0x1A, where the text the pieces
    // hold stops; -1 when none.
    qsizetype FirstStop = -1;
    bool HoldsEndOfText = false; // a 0x1A: the text ends in it

    qint64 OffsetOf(qsizetype index) const { return Begin + Offsets[index]; }
    // The index of the first character that starts at or after the offset.
    qsizetype IndexOf(qint64 offset) const;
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
    // Opens the regular file named by the bytes, read in the encoding; with
    // none, in the one its first MiB tells.
    static TSourceOpening Open(const QByteArray& path,
                               std::optional<TSourceEncoding> encoding = std::nullopt);

    ~TPreviewSource();
    TPreviewSource(const TPreviewSource&) = delete;
    TPreviewSource& operator=(const TPreviewSource&) = delete;

    TSourceEncoding Encoding() const { return text_.Encoding(); }

    // A UTF-32 text, which no division reads: shown as UTF-8 bytes.
    bool Refused() const { return refused_; }

    // The file's size now: it may change while it is shown.
    qint64 Size() const { return text_.Size(); }

    // Whether the name it was opened by still names this file: false once
    // it is deleted, moved away or replaced.
    bool IsAtItsPath() const;

    // The text's lines and characters, as the division reads them.
    const tarnu::TTextModel& Text() const { return text_; }

    // Decodes the bytes from begin, a character boundary, up to end (see
    // tarnu::TTextModel::Decode).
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
    tarnu::TTextModel text_;
    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    qint64 markBytes_ = 0; // the byte order mark the file begins with: not shown
    bool refused_ = false; // see Refused
};
