// The text codecs of protocol 0 arguments: Python's escape decoding of a
// STRING argument and raw-unicode-escape of a UNICODE argument, plus the
// latin-1 step of `_codecs.encode(text, "latin1")`.
#pragma once

#include <string>
#include <string_view>

namespace velmora::pickle::internal {

// Decodes the text between a STRING argument's quotes as Python's bytes
// escapes (\\ \' \" \a \b \f \n \r \t \v, \ooo, \xhh; backslash-newline is
// dropped; an unknown escape stays as written) into `out`. Returns empty on
// success, else the problem ("invalid \x escape at position 3").
std::string DecodeStringEscape(std::string_view text, std::string& out);

// Decodes raw-unicode-escape (bytes are U+0000-U+00FF; \uXXXX and
// \UXXXXXXXX after an odd run of backslashes are escapes) into UTF-8 in
// `out`; an escaped surrogate pair becomes one character. Returns empty on
// success, else the problem (truncated escape, beyond U+10FFFF, lone surrogate).
std::string DecodeRawUnicodeEscape(std::string_view text, std::string& out);

}  // namespace velmora::pickle::internal
