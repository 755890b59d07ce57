#include "SourceGenerator.h"

#include "Interruption.h"
#include "PosixFile.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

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
constexpr std::size_t MinTextBytes = 18;     // line bytes before the CR LF
constexpr std::size_t MaxTextBytes = 198;
constexpr std::size_t MinLinesBetweenMarkers = 800;
constexpr std::size_t MaxLinesBetweenMarkers = 1200;

// Appends count double-byte characters from the GB2312 area of GBK.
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

// Appends an ordinary line of 18 to 198 bytes, without its line end.
void AppendTextLine(std::string& line, TRandom& random) {
    const std::size_t length = random.Between(MinTextBytes, MaxTextBytes);
    while (line.size() < length) {
        const std::size_t room = length - line.size();
        if (room == 1) {
            // A double-byte character would not fit in the last byte.
            line += '.';
        } else if (random.Between(0, 9) < 7) {
            AppendDoubleByteChars(line, std::min(room / 2, random.Between(1, 8)), random);
        } else {
            AppendAsciiToken(line, room, random);
        }
    }
}

// Appends the marker line of a chapter: \E, its number and a short title.
void AppendMarkerLine(std::string& line, std::uint64_t chapter, TRandom& random) {
    line += "\\E Chapter ";
    line += std::to_string(chapter);
    line += ' ';
    AppendDoubleByteChars(line, random.Between(4, 12), random);
}

} // namespace

TSourceStats GenerateSource(const std::string& path, std::uint64_t targetBytes) {
    TRandom random(Seed);
    TPosixFile file = TPosixFile::Create(path);
    std::string chunk;
    chunk.reserve(WriteChunk);
    std::string line;
    line.reserve(MaxTextBytes + 2);

    TSourceStats stats;
    std::size_t linesUntilMarker = random.Between(MinLinesBetweenMarkers, MaxLinesBetweenMarkers);
    while (stats.Bytes < targetBytes) {
        line.clear();
        if (linesUntilMarker == 0) {
            AppendMarkerLine(line, ++stats.MarkerLines, random);
            linesUntilMarker = random.Between(MinLinesBetweenMarkers, MaxLinesBetweenMarkers);
        } else {
            AppendTextLine(line, random);
            --linesUntilMarker;
        }
        line += "\r\n";
        chunk += line;
        stats.Bytes += line.size();
        ++stats.Lines;
        if (chunk.size() > WriteChunk - (MaxTextBytes + 2)) {
            file.WriteAll(chunk.data(), chunk.size());
            chunk.clear();
            ThrowIfInterrupted();
        }
    }
    file.WriteAll(chunk.data(), chunk.size());
    file.Close();
    return stats;
}

} // namespace tarnu::bench
