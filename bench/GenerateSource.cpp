// tarnu-bench-source: writes one of the divider benchmark's sources and
// prints its bytes, lines and marker lines, and for headings the pieces the
// chapter rule makes.

#include "bench/SourceGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

// Any argument count other than four leaves size and kind empty, and from_chars on an empty range
// fails, so the usage is printed.
int main(int argc, char** argv) {
    std::uint64_t bytes = 0;
    const std::string_view size = argc == 4 ? argv[2] : "";
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), bytes);
    const std::string_view kind = argc == 4 ? argv[1] : "";
    // The whole of BYTES must be decimal digits: for "100M" from_chars stops at M, end falls
    // short, and the usage follows.
    if (error != std::errc() || end != size.data() + size.size() ||
        (kind != "short-lines" && kind != "novel" && kind != "paragraphs" && kind != "headings")) {
        std::fputs("Usage: tarnu-bench-source short-lines|novel|paragraphs|headings BYTES PATH\n",
                   stderr);
        // Status 2 means bad usage, 1 a generator failure and 0 success.
        return 2;
    }
    try {
        using namespace tarnu::bench;
        // A kind not matched here falls to short-lines, the only other kind the usage check lets
        // through.
        const TSourceStats stats = kind == "novel"        ? GenerateNovelSource(argv[3], bytes)
                                   : kind == "paragraphs" ? GenerateParagraphSource(argv[3], bytes)
                                   : kind == "headings" ? GenerateHeadingNovelSource(argv[3], bytes)
                                                        : GenerateShortLineSource(argv[3], bytes);
        std::printf("%llu %llu %llu", static_cast<unsigned long long>(stats.Bytes),
                    static_cast<unsigned long long>(stats.Lines),
                    static_cast<unsigned long long>(stats.MarkerLines));
        // Only the headings source prints a fourth figure, the pieces that the chapter rule makes.
        if (kind == "headings")
            std::printf(" %llu", static_cast<unsigned long long>(stats.ChapterPieces));
        std::printf("\n");
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tarnu-bench-source: %s\n", failure.what());
        return 1;
    }
}
