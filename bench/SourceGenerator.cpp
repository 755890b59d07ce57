#include "SourceGenerator.h"

#include "PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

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
    constexpr std::string_view Comma = "\xA3\xAC";      // ，
    constexpr std::string_view FullStop = "\xA1\xA3";   // 。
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
        // 40 to 3000 bytes with the CR LF: sentences of characters, commas
        // and a full stop, some with a number in them.
        const std::size_t length = random.Between(38, 2998);
        line += IdeographicSpaces;
        while (line.size() + 2 <= length) {
            const std::size_t room = (length - line.size()) / 2;
            AppendDoubleByteChars(line, std::min(room, random.Between(4, 16)), random);
            if (line.size() + 2 <= length)
                line += random.Between(0, 3) == 0 ? FullStop : Comma;
        }
        if (line.size() < length)
            line += '0' + static_cast<char>(random.Between(0, 9));
        return false;
    });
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
