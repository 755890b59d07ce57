// The divider's words and status for a SOURCE it cannot open, by the
// engine's class of each failure (tests/support/SourceOpenCases.h).

#include "cli/SourceRefusal.h"
#include "tests/support/SourceOpenCases.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// What the divider says for each class of failure; the system's reason
// stands at the end where it is told.
struct TExpectedRefusal {
    bool badArgument;
    std::string reason;
};

TExpectedRefusal Expected(TSourceOpenFault fault, int errorCode) {
    const std::string cannotRead = std::string("cannot read 'book': ") + std::strerror(errorCode);
    switch (fault) {
    case TSourceOpenFault::Missing:
    case TSourceOpenFault::LinkLoop:
    case TSourceOpenFault::NameTooLong:
        return {true, cannotRead};
    case TSourceOpenFault::Folder:
        return {true, "'book' is a folder, not a text file"};
    case TSourceOpenFault::NotRegular:
        return {true, "'book' is not a regular file (to read a pipe or a device, give - and the "
                      "text on standard input)"};
    case TSourceOpenFault::NoPermission:
    case TSourceOpenFault::Unreadable:
        break;
    }
    return {false, cannotRead};
}

class SourceRefusalTest : public ::testing::TestWithParam<TSourceOpenCase> {};

TEST_P(SourceRefusalTest, WordsAndStatusFollowTheEnginesClass) {
    const TSourceOpenCase& c = GetParam();
    const TExpectedRefusal expected = Expected(c.Fault, c.ErrorCode);
    const cli::TSourceRefusal refusal = cli::SourceRefusal("'book'", c.ErrorCode);
    EXPECT_EQ(refusal.BadArgument, expected.badArgument);
    EXPECT_EQ(refusal.Reason, expected.reason);
}

INSTANTIATE_TEST_SUITE_P(Errors, SourceRefusalTest, ::testing::ValuesIn(SourceOpenCases),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
