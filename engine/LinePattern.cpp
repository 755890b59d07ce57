#include "engine/LinePattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace tarnu {

namespace {

// Limits that let a pattern running in linear time finish on any head of
// PatternHeadBytes, yet stop a runaway one within a second.
// - The match limit stops backtracking without end: ^(a+)+$ on 50,000 a's
//   and a b gives up within 0.1 s, under the JIT or the interpreter.
constexpr std::uint32_t MatchLimit = 10'000'000;
// - The JIT keeps a backtracking frame for each repeat of a group, some
//   24 to 48 bytes: ^(.)*$ on 64 KiB needs 1.5 MiB, ^((a)|b)*$ 3 MiB. The
//   stack is mapped once, and only the pages used take memory.
constexpr std::size_t JitStackStart = 32 * 1024;
constexpr std::size_t JitStackMost = 128 * PatternHeadBytes; // 8 MiB
// - The interpreter, when there is no JIT, goes two frames deep for each
//   repeat, each frame some 150 to 250 bytes on the heap.
constexpr std::uint32_t DepthLimit = 4 * PatternHeadBytes;
constexpr std::uint32_t HeapLimitKiB = 32 * 1024;
// The bytes of a line decoded first for a pattern anchored at its start:
// enough for most such patterns to decide, so that a GB18030 line is seldom
// decoded whole.
constexpr std::size_t FirstTryBytes = 64;

// UCP: \d \s \w \b and POSIX classes follow Unicode, as grep -P's do. (It
// also spares the JIT of PCRE2 10.42 a fault: without it, \S \D \W never
// match a character past U+00FF under PCRE2_MATCH_INVALID_UTF.)
// PCRE2_MATCH_INVALID_UTF: bytes that are not UTF-8 (a GB18030 byte that
// does not decode, a broken UTF-8 source) never fail or crash a match.
constexpr std::uint32_t UtfOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

pcre2_code* Compile(std::string_view pattern, bool onBytes, std::optional<TPatternError>& error) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      onBytes ? 0 : UtfOptions, &code, &offset, nullptr);
    if (compiled == nullptr)
        error = TPatternError{offset, PatternErrorMessage(code)};
    return compiled;
}

} // namespace

std::string PatternErrorMessage(int errorCode) {
    PCRE2_UCHAR message[256];
    const int length = pcre2_get_error_message(errorCode, message, sizeof message);
    return length < 0 ? "error " + std::to_string(errorCode)
                      : std::string(reinterpret_cast<const char*>(message),
                                    static_cast<std::size_t>(length));
}

TPatternFailure PatternFailureOf(int errorCode) {
    switch (errorCode) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
        return TPatternFailure::Limit;
    default:
        // The UTF-8 errors are numbered from ERR21 to ERR1.
        return errorCode >= PCRE2_ERROR_UTF8_ERR21 && errorCode <= PCRE2_ERROR_UTF8_ERR1
                   ? TPatternFailure::InvalidUtf8
                   : TPatternFailure::Other;
    }
}

std::optional<TPatternError> CheckPattern(std::string_view pattern, bool onBytes) {
    std::optional<TPatternError> error;
    pcre2_code_free(Compile(pattern, onBytes, error));
    return error;
}

TLinePattern::TLinePattern(std::string_view pattern, TSourceEncoding encoding, bool onBytes)
    : decoder_(onBytes ? TSourceEncoding::Utf8 : encoding) {
    code_ = Compile(pattern, onBytes, error_);
    if (code_ == nullptr)
        return;
    // Without JIT (a processor it does not know, memory that may not be
    // made executable) the interpreter matches.
    const bool jit = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
    std::uint32_t options = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_ALLOPTIONS, &options);
    triesHeadFirst_ =
        !onBytes && encoding == TSourceEncoding::Gb18030 && (options & PCRE2_ANCHORED) != 0;
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (jit)
        jitStack_ = pcre2_jit_stack_create(JitStackStart, JitStackMost, nullptr);
    if (matchData_ == nullptr || context_ == nullptr || (jit && jitStack_ == nullptr)) {
        errorCode_ = PCRE2_ERROR_NOMEMORY;
        return;
    }
    pcre2_set_match_limit(context_, MatchLimit);
    pcre2_set_depth_limit(context_, DepthLimit);
    pcre2_set_heap_limit(context_, HeapLimitKiB);
    if (jit)
        pcre2_jit_stack_assign(context_, nullptr, jitStack_);
    ready_ = true;
}

TLinePattern::~TLinePattern() {
    pcre2_jit_stack_free(jitStack_);
    pcre2_match_context_free(context_);
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
}

TPatternMatch TLinePattern::Matches(std::string_view text, bool textGoesOn) {
    if (code_ == nullptr)
        return TPatternMatch::NoMatch;
    if (!ready_) {
        errorCode_ = PCRE2_ERROR_NOMEMORY;
        return TPatternMatch::Failed;
    }
    if (text.size() > PatternHeadBytes) {
        text = text.substr(0, PatternHeadBytes);
        textGoesOn = true;
    }
    int result = PCRE2_ERROR_PARTIAL;
    // A hard partial match on a head of the text tells a whole match (one
    // that needed no more) and a miss (one that never reached the head's end)
    // exactly: only a partial match needs the whole text.
    if (triesHeadFirst_ && text.size() > FirstTryBytes)
        result = Match(decoder_.Decode(text.substr(0, FirstTryBytes), true), PCRE2_PARTIAL_HARD);
    if (result == PCRE2_ERROR_PARTIAL)
        result = Match(decoder_.Decode(text, textGoesOn), 0);
    if (result >= 0)
        return TPatternMatch::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return TPatternMatch::NoMatch;
    errorCode_ = result;
    return TPatternMatch::Failed;
}

int TLinePattern::Match(std::string_view subject, std::uint32_t options) {
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                       options, matchData_, context_);
}

} // namespace tarnu
