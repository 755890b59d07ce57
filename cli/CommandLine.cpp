#include "CommandLine.h"

#include "Messages.h"

#include <cstdio>
#include <getopt.h>
#include <initializer_list>
#include <strings.h>

namespace tarnu::cli {

namespace {

enum LongOnly {
    EncodingOption = 256,
    RawMarkerOption,
    VerboseOption,
    ProgressOption,
    HelpOption,
    VersionOption
};

const option LongOptions[] = {
    {"encoding", required_argument, nullptr, EncodingOption},
    {"raw-marker", no_argument, nullptr, RawMarkerOption},
    {"verbose", no_argument, nullptr, VerboseOption},
    {"progress", no_argument, nullptr, ProgressOption},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

std::optional<TSourceEncoding> EncodingNamed(const char* name) {
    for (const char* utf8 : {"utf-8", "utf8"})
        if (::strcasecmp(name, utf8) == 0)
            return TSourceEncoding::Utf8;
    // GB18030 holds GBK and GB2312 as they are.
    for (const char* gb : {"gb18030", "gbk", "gb2312"})
        if (::strcasecmp(name, gb) == 0)
            return TSourceEncoding::Gb18030;
    return std::nullopt;
}

TParsedCommandLine Refuse(const std::string& reason) {
    if (!reason.empty())
        Complain(reason);
    std::fputs("Try 'tarnu-divide --help' for more information.\n", stderr);
    return {};
}

} // namespace

TParsedCommandLine ParseCommandLine(int argc, char** argv) {
    TParsedCommandLine parsed;
    TCommandLine& line = parsed.CommandLine;
    int option;
    // Taken in order, as GNU tools do: --help or --version answers unless a
    // mistake came before it. getopt_long itself names an unknown option or a
    // missing argument.
    while ((option = ::getopt_long(argc, argv, "", LongOptions, nullptr)) != -1) {
        switch (option) {
        case EncodingOption:
            line.Encoding = EncodingNamed(optarg);
            if (!line.Encoding)
                return Refuse("invalid encoding " + QuoteName(optarg) + " (use utf-8 or gb18030)");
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
            parsed.Action = TCommandLineAction::ShowHelp;
            return parsed;
        case VersionOption:
            parsed.Action = TCommandLineAction::ShowVersion;
            return parsed;
        default:
            return Refuse("");
        }
    }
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
    if (operands == 3)
        line.Marker = argv[optind + 2];
    parsed.Action = TCommandLineAction::Divide;
    return parsed;
}

} // namespace tarnu::cli
