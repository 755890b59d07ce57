/*
 * Builds the --dry-run list's lines: Add starts a piece's line with its escaped name, first line
 * number and decoded head; AddProse gathers prose-heading lines in prose_; Close adds the byte
 * count and those prose lines and prints them as one write. Print keeps the first write error and
 * then writes nothing more.
 */
#include "cli/CutList.h"

#include "engine/SourceEncoding.h"

#include <cerrno>

namespace tarnu::cli {

// Printable ASCII other than backslash passes as is, and a byte from 0x80 passes with its whole
// sequence when Utf8SequenceLength finds one; any other byte is escaped, e.g. 0x1B becomes \x1B.
void AppendEscaped(std::string& out, std::string_view utf8) {
    constexpr char Hex[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char byte = bytes[i];
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            const std::ptrdiff_t length = Utf8SequenceLength(bytes + i, utf8.size() - i);
            if (length > 0) {
                out.append(utf8.substr(i, static_cast<std::size_t>(length)));
                i += static_cast<std::size_t>(length);
                continue;
            }
        }
        if (byte == '\\')
            out += "\\\\";
        else if (byte == '\t')
            out += "\\t";
        else if (byte == '\r')
            out += "\\r";
        else
            out.append({'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]});
        ++i;
    }
}

namespace {

// Why a heading-like line is prose, in words: the reason and what it names.
std::string ProseReasonWords(TProseReason reason, std::string_view detail) {
    std::string named;
    AppendEscaped(named, detail);
    switch (reason) {
    case TProseReason::ContinuesChapter:
        return "continues " + named;
    case TProseReason::ProseWord:
        return "prose word " + named;
    case TProseReason::EndsWithMark:
        return "ends with " + named;
    case TProseReason::TooLong:
        return "longer than 40 characters";
    case TProseReason::UnitUsedOnce:
        return "unit " + named + " used once";
    case TProseReason::None:
        break;
    }
    return {};
}

} // namespace

void TCutList::AddProse(const TProseHeading& line) {
    // A UTF-16 book's Detail is already UTF-8; in other encodings it goes through the decoder, as
    // the head does.
    const std::string reason =
        ProseReasonWords(line.Reason, detailsAreUtf8_ ? std::string_view(line.Detail)
                                                      : decoder_.Decode(line.Detail));
    prose_ += '\t';
    prose_ += std::to_string(line.LineNumber);
    prose_ += '\t';
    AppendEscaped(prose_, decoder_.Decode(line.Head));
    prose_ += '\t';
    prose_ += reason;
    prose_ += '\n';
}

void TCutList::Add(const TPieceFound& piece) {
    // Clearing keeps the string's room across pieces; a second Add before Close drops the earlier
    // piece's line.
    line_.clear();
    AppendEscaped(line_, piece.Name);
    line_ += '\t';
    line_ += std::to_string(piece.FirstLine);
    line_ += '\t';
    AppendEscaped(line_, decoder_.Decode(piece.Head, piece.LineGoesOn));
}

bool TCutList::Close(std::uint64_t bytes) {
    line_ += '\t';
    line_ += std::to_string(bytes);
    line_ += '\n';
    // The prose lines gathered since the last Close follow their piece's line, and prose_ empties
    // for the next piece.
    line_ += prose_;
    prose_.clear();
    return Print(line_);
}

bool TCutList::Print(const std::string& line) {
    // The stream writes when its buffer fills: the write that fails is the
    // one of this call, and errno still says why.
    errno = 0;
    // Once writeError_ is set, nothing more is written and every call returns false.
    if (writeError_ == 0 &&
        (std::fwrite(line.data(), 1, line.size(), stream_) != line.size() || std::ferror(stream_)))
        writeError_ = errno != 0 ? errno : EIO;
    return writeError_ == 0;
}

} // namespace tarnu::cli
