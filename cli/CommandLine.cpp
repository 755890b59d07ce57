#include "cli/CommandLine.h"

#include "engine/CharsetConverter.h"

#include "cli/Diagnostics.h"
#include "cli/TerminalText.h"

#include <cctype>
#include <cstdio>
#include <getopt.h>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <strings.h>
#include <utility>

namespace tarnu::cli {

namespace {

enum LongOnly {
    EncodingOption = 256,
    RawMarkerOption,
    OutputEncodingOption,
    VerboseOption,
    ProgressOption,
    HelpOption,
    VersionOption,
    ChaptersOption,
    RegexOption,
    DryRunOption,
    SuffixOption,
    TitleNamesOption,
};

const option LongOptions[] = {
    {"chapters", no_argument, nullptr, ChaptersOption},
    {"regex", required_argument, nullptr, RegexOption},
    {"dry-run", no_argument, nullptr, DryRunOption},
    {"digits", required_argument, nullptr, 'n'},
    {"additional-suffix", required_argument, nullptr, SuffixOption},
    {"title-names", no_argument, nullptr, TitleNamesOption},
    {"group", required_argument, nullptr, 'g'},
    {"line-bytes", required_argument, nullptr, 'C'},
    {"encoding", required_argument, nullptr, EncodingOption},
    {"raw-marker", no_argument, nullptr, RawMarkerOption},
    {"output-encoding", required_argument, nullptr, OutputEncodingOption},
    {"verbose", no_argument, nullptr, VerboseOption},
    {"progress", no_argument, nullptr, ProgressOption},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// iconv takes an empty name for the locale's encoding; an option names one.
constexpr const char* NoEncodingNamed = " (no encoding named)";

// Why an --encoding cannot be taken: an empty text when it can.
std::string EncodingRefusal(const char* name) {
    if (*name == '\0')
        return "invalid encoding ''" + std::string(NoEncodingNamed);
    if (SourceEncodingNamed(name))
        return {};
    if (ConversionError("UTF-8", name) != 0)
        return "invalid encoding " + QuoteName(name) + " (iconv knows no such encoding)";
    // Other encodings may hold LF, NUL or 0x1A bytes inside characters, or
    // need a state across lines: they are converted first.
    return "invalid encoding " + QuoteName(name) +
           " (tarnu-divide reads UTF-8, GB18030 and GBK, Big5 and UTF-16 texts; convert others "
           "first, e.g. with iconv -f " +
           name + " -t UTF-8)";
}

// Why an --output-encoding cannot be taken: an empty text when it can. The
// pieces' line ends must be CR LF in it: ASCII's bytes, or UTF-16's units.
std::string OutputEncodingRefusal(const char* name) {
    if (*name == '\0')
        return "invalid output encoding ''" + std::string(NoEncodingNamed);
    if (ConversionError(name, "UTF-8") != 0)
        return "invalid output encoding " + QuoteName(name) + " (iconv knows no such encoding)";
    const std::optional<TSourceEncoding> known = SourceEncodingNamed(name);
    if (known && CodeUnitBytes(*known) == 2)
        return {};
    const std::optional<std::string> lineEnd = ConvertWholeText("\r\nA", name, "UTF-8");
    if (!lineEnd || *lineEnd != "\r\nA")
        return "invalid output encoding " + QuoteName(name) +
               " (its line ends are not ASCII's CR LF; use UTF-8, GB18030, BIG5, UTF-16LE, "
               "UTF-16BE or another that keeps ASCII)";
    return {};
}

TParsedCommandLine Refuse(const std::string& reason) {
    if (!reason.empty())
        Complain(reason);
    std::fputs("Try 'tarnu-divide --help' for more information.\n", stderr);
    return {};
}

// The digits of --digits: 1 to 9, as csplit takes them.
std::optional<int> DigitsNamed(const char* text) {
    if (text[0] >= '1' && text[0] <= '9' && text[1] == '\0')
        return text[0] - '0';
    return std::nullopt;
}

// The largest count an option takes: below 2^63.
constexpr std::uint64_t MaxCount = std::numeric_limits<std::int64_t>::max();

// The decimal count at the start of text, from 1 below 2^63, and where it
// ends; nothing when text does not begin with one.
std::optional<std::uint64_t> LeadingCount(const char*& text) {
    if (*text < '0' || *text > '9')
        return std::nullopt;
    std::uint64_t count = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*text - '0');
        if (count > (MaxCount - digit) / 10)
            return std::nullopt;
        count = count * 10 + digit;
    }
    return count == 0 ? std::nullopt : std::optional<std::uint64_t>(count);
}

// The --group count: pieces from 1 below 2^63.
std::optional<std::int64_t> GroupSizeNamed(const char* text) {
    const std::optional<std::uint64_t> count = LeadingCount(text);
    if (!count || *text != '\0')
        return std::nullopt;
    return static_cast<std::int64_t>(*count);
}

// Why the options that say where pieces begin do not go together, if they do not.
std::string WayRefusal(const TCommandLine& line, bool chapters, bool regex, bool markerGiven) {
    const char* way = chapters ? "--chapters" : "--regex";
    if (chapters && regex)
        return "--chapters and --regex exclude each other: give one way to find where pieces begin";
    if ((chapters || regex) && markerGiven)
        return std::string(way) + " takes no MARKER operand; extra operand " +
               QuoteName(line.Marker);
    if (chapters && line.RawMarker)
        return "--chapters and --raw-marker exclude each other: the chapter rule has no marker";
    return {};
}

// Why the pattern is refused, if it is. A pattern typed in a terminal of
// another character set than UTF-8 is taken as UTF-8 text, as a marker is;
// in a UTF-8 terminal PCRE2 itself tells where the pattern is not UTF-8.
std::string PatternRefusal(TCommandLine& line) {
    if (!line.RawMarker && TerminalCharset() != "UTF-8") {
        std::optional<std::string> text = TerminalTextAsUtf8(line.Pattern);
        if (!text)
            return "the pattern " + QuoteName(line.Pattern) + " is not " + TerminalCharset() +
                   " text, the terminal's character set (--raw-marker takes its bytes as given)";
        line.Pattern = *std::move(text);
    }
    const std::optional<TPatternError> error = CheckPattern(line.Pattern, line.RawMarker);
    if (!error)
        return {};
    return "invalid pattern " + QuoteName(line.Pattern) + ": " + error->Message + " at offset " +
           std::to_string(error->Offset);
}

// The options that say where pieces begin, as given: they are checked
// together with the operands.
struct TWayOptions {
    bool Chapters = false;
    bool Regex = false;
};

// Takes one option that getopt_long found into `line` and `way`. An answer
// when the option ends the reading: --help, --version or a refusal.
std::optional<TParsedCommandLine> TakeOption(int option, TCommandLine& line, TWayOptions& way) {
    switch (option) {
    case ChaptersOption:
        way.Chapters = true;
        break;
    case RegexOption:
        way.Regex = true;
        line.Pattern = optarg;
        break;
    case DryRunOption:
        line.DryRun = true;
        break;
    case 'n':
        if (const std::optional<int> digits = DigitsNamed(optarg))
            line.Naming.Digits = *digits;
        else
            return Refuse("invalid number of digits " + QuoteName(optarg) + " (use 1 to 9)");
        break;
    case SuffixOption:
        line.Naming.Suffix = optarg;
        if (!SuffixFitsName(line.Naming.Suffix))
            return Refuse("the suffix " + QuoteName(optarg) +
                          " holds a '/': it goes into each piece's file name");
        break;
    case TitleNamesOption:
        line.Naming.Titles = true;
        break;
    case 'g':
        if (const std::optional<std::int64_t> size = GroupSizeNamed(optarg))
            line.GroupSize = *size;
        else
            return Refuse("invalid number of pieces to a group " + QuoteName(optarg) +
                          " (use a count from 1 below 2^63)");
        break;
    case 'C':
        if (const std::optional<std::uint64_t> bytes = ByteCountNamed(optarg))
            line.MaxPieceBytes = *bytes;
        else
            return Refuse("invalid number of bytes " + QuoteName(optarg) +
                          " (use a count from 1 below 2^63, with K, M, G ... or KB, MB, GB ...)");
        break;
    case EncodingOption:
        if (const std::string why = EncodingRefusal(optarg); !why.empty())
            return Refuse(why);
        line.Encoding = SourceEncodingNamed(optarg);
        line.EncodingName = optarg;
        break;
    case OutputEncodingOption:
        if (const std::string why = OutputEncodingRefusal(optarg); !why.empty())
            return Refuse(why);
        line.OutputEncoding = optarg;
        break;
    case RawMarkerOption:
        line.RawMarker = true;
        break;
    case VerboseOption:
        line.Verbose = true;
        break;
    case ProgressOption:
        line.Progress = true;
        break;
    case HelpOption:
        return TParsedCommandLine{TCommandLineAction::ShowHelp, line};
    case VersionOption:
        return TParsedCommandLine{TCommandLineAction::ShowVersion, line};
    default:
        return Refuse("");
    }
    return std::nullopt;
}

// Checks the options together and takes the operands after them, from
// argv[optind] on.
TParsedCommandLine TakeOperands(int argc, char** argv, TCommandLine line, TWayOptions way) {
    if (line.RawMarker && line.Encoding)
        return Refuse("--raw-marker and --encoding exclude each other: a raw marker has no "
                      "encoding");

    const int operands = argc - optind;
    if (operands < 2)
        return Refuse(operands == 0
                          ? "missing operands SOURCE and TARGET_BASE"
                          : "missing operand TARGET_BASE after " + QuoteName(argv[optind]));
    if (operands > 3)
        return Refuse("extra operand " + QuoteName(argv[optind + 3]));
    line.Source = argv[optind];
    line.TargetBase = argv[optind + 1];
    if (operands == 3) {
        line.Marker = argv[optind + 2];
        line.MarkerGiven = true;
    }
    if (const std::string why = WayRefusal(line, way.Chapters, way.Regex, operands == 3);
        !why.empty())
        return Refuse(why);
    line.Way = way.Chapters ? TPieceWay::Chapters
               : way.Regex  ? TPieceWay::Pattern
                            : TPieceWay::Marker;
    if (way.Regex)
        if (const std::string why = PatternRefusal(line); !why.empty())
            return Refuse(why);
    return {TCommandLineAction::Divide, std::move(line)};
}

} // namespace

std::optional<std::uint64_t> ByteCountNamed(const char* text) {
    std::optional<std::uint64_t> count = LeadingCount(text);
    if (!count || *text == '\0')
        return count;
    constexpr std::string_view Powers = "KMGTPE";
    const std::size_t power = Powers.find(static_cast<char>(std::toupper(*text)));
    if (power == std::string_view::npos)
        return std::nullopt;
    const std::string_view unit(text + 1);
    const std::uint64_t base = unit.empty() || unit == "iB" ? 1024 : unit == "B" ? 1000 : 0;
    if (base == 0)
        return std::nullopt;
    for (std::size_t i = 0; i <= power; ++i) {
        if (*count > MaxCount / base)
            return std::nullopt;
        *count *= base;
    }
    return count;
}

TParsedCommandLine ParseCommandLine(int argc, char** argv) {
    TCommandLine line;
    TWayOptions way;
    int option;
    // Taken in order, as GNU tools do: --help or --version answers unless a
    // mistake came before it. getopt_long itself names an unknown option or a
    // missing argument.
    while ((option = ::getopt_long(argc, argv, "n:g:C:", LongOptions, nullptr)) != -1)
        if (std::optional<TParsedCommandLine> answer = TakeOption(option, line, way))
            return std::move(*answer);
    return TakeOperands(argc, argv, std::move(line), way);
}

} // namespace tarnu::cli
