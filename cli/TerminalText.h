#pragma once

// Text typed on the command line, in the terminal's character set (the
// locale's, as setlocale(LC_ALL, "") chose it), as UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace tarnu::cli {

// The name of the terminal's character set as messages give it: GB18030 for
// any GB one (GBK, GB2312, GB18030, which holds the others), UTF-8 for UTF-8
// and for the plain C locale's ASCII, which a UTF-8 terminal often runs
// under; otherwise the locale's own name.
std::string TerminalCharset();

// The bytes as UTF-8 text, read in the terminal's character set; nothing
// when they are no text in it.
[[nodiscard]] std::optional<std::string> TerminalTextAsUtf8(std::string_view bytes);

} // namespace tarnu::cli
