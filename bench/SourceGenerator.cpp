#include "bench/SourceGenerator.h"

#include "engine/PosixIO.h"
#include "engine/SourceEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tarnu::bench {

namespace {

// splitmix64: small, fast and the same sequence everywhere, which the
// standard distributions do not promise across library implementations.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // A number from low to high, both included; the modulo bias is far
    // too small to matter for test text.
    std::size_t Between(std::size_t low, std::size_t high) {
        return low + static_cast<std::size_t>(Next() % (high - low + 1));
    }

private:
    std::uint64_t state_;
};

constexpr std::uint64_t Seed = 0x5441524E55; // "TARNU"
constexpr std::size_t WriteChunk = 4 << 20;  // large writes keep the system calls few

// Appends count double-byte characters from the GB2312 area, which GBK and
// GB18030 share.
void AppendDoubleByteChars(std::string& line, std::size_t count, TRandom& random) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = random.Next();
        line += static_cast<char>(0xB0 + bits % 72);         // 0xB0-0xF7
        line += static_cast<char>(0xA1 + (bits >> 32) % 94); // 0xA1-0xFE
    }
}

// Appends up to room bytes of one ASCII token: a word and a space, a number,
// or punctuation. No backslash, so only marker lines begin with one.
void AppendAsciiToken(std::string& line, std::size_t room, TRandom& random) {
    constexpr std::string_view Punctuation = ",.;:!?()-'\"%";
    const std::size_t kind = random.Between(0, 2);
    if (kind == 0) {
        const std::size_t letters = std::min(room, random.Between(2, 9));
        for (std::size_t i = 0; i < letters; ++i)
            line += static_cast<char>('a' + random.Between(0, 25));
        if (letters < room)
            line += ' ';
    } else if (kind == 1) {
        const std::size_t digits = std::min(room, random.Between(1, 6));
        for (std::size_t i = 0; i < digits; ++i)
            line += static_cast<char>('0' + random.Between(0, 9));
    } else {
        line += Punctuation[random.Between(0, Punctuation.size() - 1)];
    }
}

// Writes lines until the file holds targetBytes bytes; nextLine appends one
// line without its line end and says whether it is a marker line.
TSourceStats WriteLines(const std::string& path, std::uint64_t targetBytes,
                        const std::function<bool(std::string&)>& nextLine) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create '" + path + "': " + std::strerror(errno));
    std::string chunk;
    chunk.reserve(WriteChunk + 4096);
    std::string line;
    TSourceStats stats;
    int reason = 0;
    while (stats.Bytes < targetBytes && reason == 0) {
        line.clear();
        stats.MarkerLines += nextLine(line);
        line += "\r\n";
        chunk += line;
        stats.Bytes += line.size();
        ++stats.Lines;
        if (chunk.size() >= WriteChunk || stats.Bytes >= targetBytes) {
            reason = WriteAll(fd, chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    if (::close(fd) != 0 && reason == 0)
        reason = errno;
    if (reason != 0)
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(reason));
    return stats;
}

// Appends a paragraph of about length bytes (a few more for a prose
// opening): sentences of characters, commas and full stops.
void AppendParagraph(std::string& line, std::size_t length, TRandom& random) {
    while (line.size() + 2 <= length) {
        const std::size_t room = (length - line.size()) / 2;
        AppendDoubleByteChars(line, std::min(room, random.Between(4, 16)), random);
        if (line.size() + 2 <= length)
            line += random.Between(0, 3) == 0 ? "\xA1\xA3" : "\xA3\xAC"; // 。，
    }
    if (line.size() < length)
        line += '0' + static_cast<char>(random.Between(0, 9));
}

} // namespace

TSourceStats GenerateShortLineSource(const std::string& path, std::uint64_t targetBytes) {
    TRandom random(Seed);
    std::uint64_t chapter = 0;
    std::size_t linesUntilMarker = random.Between(800, 1200);
    return WriteLines(path, targetBytes, [&](std::string& line) {
        if (linesUntilMarker-- == 0) {
            line += "\\E Chapter " + std::to_string(++chapter) + ' ';
            AppendDoubleByteChars(line, random.Between(4, 12), random);
            linesUntilMarker = random.Between(800, 1200);
            return true;
        }
        const std::size_t length = random.Between(18, 198);
        while (line.size() < length) {
            const std::size_t room = length - line.size();
            if (room == 1)
                line += '.'; // a double-byte character would not fit
            else if (random.Between(0, 9) < 7)
                AppendDoubleByteChars(line, std::min(room / 2, random.Between(1, 8)), random);
            else
                AppendAsciiToken(line, room, random);
        }
        return false;
    });
}

TSourceStats GenerateNovelSource(const std::string& path, std::uint64_t targetBytes) {
    constexpr std::string_view IdeographicSpaces = "\xA1\xA1\xA1\xA1";
    constexpr std::string_view Chapter = "\xB5\xDA";    // 第
    constexpr std::string_view ChapterEnd = "\xD5\xC2"; // 章
    TRandom random(Seed + 1);
    std::uint64_t chapter = 0;
    std::size_t linesUntilMarker = random.Between(30, 50);
    return WriteLines(path, targetBytes, [&](std::string& line) {
        if (linesUntilMarker-- == 0) {
            line += Chapter;
            line += std::to_string(++chapter);
            line += ChapterEnd;
            line += "\xA1\xA1"; // an ideographic space before the title
            AppendDoubleByteChars(line, random.Between(2, 10), random);
            linesUntilMarker = random.Between(30, 50);
            return true;
        }
        // 40 to 3000 bytes with the CR LF, some with a number in them.
        const std::size_t length = random.Between(38, 2998);
        line += IdeographicSpaces;
        AppendParagraph(line, length, random);
        return false;
    });
}

TSourceStats GenerateParagraphSource(const std::string& path, std::uint64_t targetBytes) {
    constexpr std::string_view IdeographicSpaces = "\xA1\xA1\xA1\xA1";
    constexpr std::string_view OpeningQuote = "\xA1\xB0"; // “
    constexpr std::string_view ClosingQuote = "\xA1\xB1"; // ”
    TRandom random(Seed + 4);
    std::uint64_t chapter = 0;
    std::size_t linesUntilMarker = random.Between(80, 120);
    return WriteLines(path, targetBytes, [&](std::string& line) {
        if (linesUntilMarker-- == 0) {
            line += "\xB5\xDA"; // 第
            line += std::to_string(++chapter);
            line += "\xD5\xC2\xA1\xA1"; // 章 and an ideographic space before the title
            AppendDoubleByteChars(line, random.Between(2, 10), random);
            linesUntilMarker = random.Between(80, 120);
            return true;
        }
        line += IdeographicSpaces;
        if (random.Between(0, 2) == 0) {
            // Dialogue: 40 to 299 bytes with the CR LF.
            line += OpeningQuote;
            AppendParagraph(line, random.Between(38, 297) - ClosingQuote.size(), random);
            line += ClosingQuote;
        } else {
            AppendParagraph(line, random.Between(298, 2998), random);
        }
        return false;
    });
}

namespace {

// n in Chinese numerals, as headings write it: 一, 十二, 一百零八, 三千零五十.
std::string ChineseNumber(std::uint64_t n) {
    static const char* const Digits[] = {"零", "一", "二", "三", "四",
                                         "五", "六", "七", "八", "九"};
    static const char* const Units[] = {"", "十", "百", "千", "万"};
    if (n < 10)
        return Digits[n];
    std::string digits = std::to_string(n);
    std::string text;
    bool zero = false;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int digit = digits[i] - '0';
        const std::size_t unit = digits.size() - 1 - i;
        if (digit == 0) {
            zero = true;
            continue;
        }
        if (zero)
            text += Digits[0];
        zero = false;
        if (!(digit == 1 && unit == 1 && i == 0)) // 十二, not 一十二
            text += Digits[digit];
        text += Units[std::min<std::size_t>(unit, 4)];
    }
    return text;
}

std::string Gb(std::string_view utf8) {
    return *EncodeUtf8Text(utf8, TSourceEncoding::Gb18030);
}

// A chapter heading in one of the forms novels use.
std::string ChapterHeading(std::uint64_t chapter, TRandom& random) {
    const std::string number = ChineseNumber(chapter);
    switch (random.Between(0, 9)) {
    case 0:
    case 1:
        return "　　第" + number + "章　风起云涌";
    case 2:
    case 3:
        return "【第" + number + "章】风起云涌";
    case 4:
        return "第 " + std::to_string(chapter) + " 章 风起云涌";
    default:
        return "第" + number + "章 风起云涌";
    }
}

} // namespace

TSourceStats GenerateHeadingNovelSource(const std::string& path, std::uint64_t targetBytes) {
    const std::string ProseOpenings[] = {Gb("第二天，"),     Gb("第一次"),   Gb("第三者"),
                                         Gb("第一部手机是"), Gb("第二个人"), Gb("第四本书")};
    const std::string IndentedHe = Gb("　　他");
    const std::string She = Gb("她");
    TRandom random(Seed + 3);
    // Lines still to come before the next paragraph, in UTF-8: the title
    // page, then the contents and the 序章, which make one piece together.
    std::vector<std::string> pending = {"风起云涌", "作者：某人", "", "目录"};
    for (int n = 1; n <= 30; ++n)
        pending.push_back("第" + ChineseNumber(n) + "章 风起云涌");
    pending.insert(pending.end(), {"", "序章 楔子之前"});
    std::uint64_t pieces = 2;
    std::size_t next = 0;
    std::uint64_t chapter = 0;
    std::size_t paragraphsLeft = 20;
    bool epilogue = false;
    std::uint64_t written = 0;
    TSourceStats stats = WriteLines(path, targetBytes, [&](std::string& line) {
        if (next == pending.size() && !epilogue &&
            (paragraphsLeft == 0 || targetBytes - written < 4096)) {
            pending.clear();
            next = 0;
            if (targetBytes - written < 4096) {
                pending.push_back("后记"); // then paragraphs to the end
                epilogue = true;
            } else {
                ++chapter;
                if (chapter % 30 == 1) // a volume and its first chapter: one piece
                    pending.insert(pending.end(),
                                   {"第" + ChineseNumber(chapter / 30 + 1) + "卷 风云", ""});
                pending.push_back(ChapterHeading(chapter, random));
                paragraphsLeft = random.Between(30, 50);
            }
            ++pieces;
        }
        if (next < pending.size()) {
            line += Gb(pending[next++]);
        } else {
            if (paragraphsLeft > 0)
                --paragraphsLeft;
            std::size_t length = random.Between(38, 2998);
            const std::uint64_t kind = random.Between(0, 3);
            if (kind == 0) {
                // Prose, ended with a full stop: past the 40 characters of a heading.
                line += ProseOpenings[random.Between(0, 5)];
                length = std::max<std::size_t>(length, 100);
            } else {
                // Two ideographic spaces or none, and a word that no heading begins with.
                line += kind >= 2 ? IndentedHe : She;
            }
            AppendParagraph(line, length, random);
        }
        written += line.size() + 2;
        return line.starts_with("\xB5\xDA"); // 第
    });
    stats.ChapterPieces = pieces;
    return stats;
}

TSourceStats GenerateLongLineSource(const std::string& path, std::uint64_t targetBytes,
                                    std::size_t lineBytes, TLongLineText text) {
    TRandom random(Seed + 2);
    std::uint64_t written = 0;
    return WriteLines(path, targetBytes, [&](std::string& line) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(lineBytes, targetBytes - written));
        const std::size_t textBytes = length > 2 ? length - 2 : 0;
        if (text == TLongLineText::Letters) {
            for (std::size_t i = 0; i < textBytes; ++i)
                line += static_cast<char>('a' + random.Between(0, 25));
        } else {
            AppendDoubleByteChars(line, textBytes / 2, random);
        }
        written += line.size() + 2;
        return false;
    });
}

} // namespace tarnu::bench
