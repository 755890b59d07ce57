#pragma once

// A regular expression (PCRE2 syntax, UTF mode) matched against line texts,
// as `grep -P` matches it: compiled and JIT-compiled once, with one match
// data block for every line, and limits that stop a pattern that backtracks
// without end.

#include "SourceEncoding.h"
#include "TextDecoder.h"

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

enum class TPatternMatch {
    NoMatch,
    Match,
    LimitExceeded, // the match and depth limits stopped the pattern on this text
};

class TLinePattern {
public:
    // Compiles the pattern for texts in the encoding, or for their bytes
    // undecoded with onBytes; Error() tells when it does not compile, and
    // then no text matches.
    TLinePattern(std::string_view pattern, TSourceEncoding encoding, bool onBytes = false);
    ~TLinePattern();
    TLinePattern(const TLinePattern&) = delete;
    TLinePattern& operator=(const TLinePattern&) = delete;

    [[nodiscard]] const std::optional<TPatternError>& Error() const { return error_; }

    // Whether the pattern matches the text (the first PatternHeadBytes bytes
    // of a line's text, in the source's encoding), decoded to UTF-8. Bytes
    // that are not valid UTF-8 match nothing but never fail the match.
    [[nodiscard]] TPatternMatch Matches(std::string_view text);

private:
    [[nodiscard]] int Match(std::string_view subject, std::uint32_t options);

    TTextDecoder decoder_; // a UTF-8 decoder, which decodes nothing, with onBytes
    std::optional<TPatternError> error_;
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    // The pattern can only match at a text's start, and its texts are
    // decoded: a line is first tried on its decoded first bytes alone.
    bool triesHeadFirst_ = false;
};

} // namespace tarnu
