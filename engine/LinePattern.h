#pragma once

// A regular expression (PCRE2 syntax, UTF mode with Unicode properties)
// matched against line texts, as `grep -P` matches it in a UTF-8 locale:
// compiled and JIT-compiled once, with one match data block for every line,
// and limits that stop a pattern that backtracks without end.

#include "engine/SourceEncoding.h"
#include "engine/TextDecoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace tarnu {

// Why a pattern does not compile: PCRE2's message and the offset in the
// pattern (in bytes) where it went wrong.
struct TPatternError {
    std::size_t Offset = 0;
    std::string Message;
};

// The error of the pattern, if it does not compile. onBytes: the pattern
// works on a line's bytes, undecoded (not in UTF mode).
[[nodiscard]] std::optional<TPatternError> CheckPattern(std::string_view pattern,
                                                        bool onBytes = false);

// The most bytes of a line's text a pattern sees.
inline constexpr std::size_t PatternHeadBytes = DecodedTextSize;

// What kind of failure a PCRE2 match error code (negative) stands for, as
// each is told in its own words.
enum class TPatternFailure {
    Limit,       // a match, depth or heap limit, or the JIT stack: it backtracks too much
    InvalidUtf8, // a line that is not UTF-8, matched on its bytes by a pattern that says (*UTF)
    Other,       // anything else, no memory among them: see PatternErrorMessage
};

[[nodiscard]] TPatternFailure PatternFailureOf(int errorCode);

// PCRE2's own message for the error code, in English.
[[nodiscard]] std::string PatternErrorMessage(int errorCode);

enum class TPatternMatch {
    NoMatch,
    Match,
    Failed, // the match gave no answer: ErrorCode() tells why
};

class TLinePattern {
public:
    // Compiles the pattern for texts in the encoding, or for their bytes
    // undecoded with onBytes; Error() tells when it does not compile, and
    // then no text matches. When what a match needs cannot be made, every
    // match fails with PCRE2_ERROR_NOMEMORY, which ErrorCode() gives at once.
    TLinePattern(std::string_view pattern, TSourceEncoding encoding, bool onBytes = false);
    ~TLinePattern();
    TLinePattern(const TLinePattern&) = delete;
    TLinePattern& operator=(const TLinePattern&) = delete;

    [[nodiscard]] const std::optional<TPatternError>& Error() const { return error_; }

    // PCRE2's code for the last failed match (negative); 0 when none failed.
    [[nodiscard]] int ErrorCode() const { return errorCode_; }

    // Why the texts cannot be decoded (see TTextDecoder::OpenError); 0 when they can.
    [[nodiscard]] int DecoderError() const { return decoder_.OpenError(); }

    // Whether the pattern matches the text (the first PatternHeadBytes bytes
    // of a line's text, in the source's encoding), decoded to UTF-8. Bytes
    // that are not valid UTF-8 match nothing but never fail the match.
    // textGoesOn: the line is longer than the text.
    [[nodiscard]] TPatternMatch Matches(std::string_view text, bool textGoesOn = false);

private:
    [[nodiscard]] int Match(std::string_view subject, std::uint32_t options);

    TTextDecoder decoder_; // a UTF-8 decoder, which decodes nothing, with onBytes
    std::optional<TPatternError> error_;
    int errorCode_ = 0;
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    // The pattern can only match at a text's start, and its texts are
    // decoded: a line is first tried on its decoded first bytes alone.
    bool triesHeadFirst_ = false;
    bool ready_ = false; // compiled, and all a match needs was made
};

} // namespace tarnu
