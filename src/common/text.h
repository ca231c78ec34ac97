// Small text helpers over byte strings: ASCII case, trimming, and the one
// rule for showing file bytes as text (valid UTF-8 as it is, anything else as
// Windows-1252, the code page of the suite's Windows workstations).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool AsciiIEquals(std::string_view a, std::string_view b);
// White space as Python's str.strip() on bytes means it: space, \t, \n,
// \r, \v, \f. Inline, as the trimming below: the readers call them for
// every line.
inline bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// `s` without white space at its end.
inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}
// `s` without white space at either end (Python's str.strip()).
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Whether byte `c` is an ASCII control character (below 0x20, or DEL).
inline bool IsAsciiControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
// Splits on every occurrence of `sep` (an empty input gives one empty part).
std::vector<std::string> Split(std::string_view s, char sep);

bool IsValidUtf8(std::string_view s);
// Appends code point `cp` (not a surrogate, at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
std::string Cp1252ToUtf8(std::string_view s);
// Text to show for file bytes: `s` itself when valid UTF-8, else its
// Windows-1252 reading. Never fails.
std::string DisplayText(std::string_view s);
// Number of characters of display text (UTF-8 code points).
size_t Utf8Length(std::string_view utf8);
// `shown` (display text) padded with spaces to `width` characters: on the
// right, or on the left with `align_right`. A longer text is kept whole.
std::string PadText(std::string_view shown, size_t width, bool align_right = false);

// Text of code points up to U+00FF read as the bytes of the same numbers
// ("\xc3\xa9" gives the byte 0xE9): the byte text that a JSON or pickle
// text of Latin-1 characters stands for. False, `out` unspecified, for a
// larger code point or bytes that are not UTF-8.
bool Utf8ToLatin1(std::string_view utf8, std::string& out);

// Appends byte `c` as \xNN (two lower-case hex digits): the one form in
// which messages and listings show a byte that is not printable text.
void AppendHexEscape(std::string& out, unsigned char c);
// `text` with every ASCII control character as \xNN, so that it stays on
// one output line: EscapeControls("a\nb") is "a\x0ab".
std::string EscapeControls(std::string_view text);
// `text` for a terminal: printable UTF-8 as it is; control characters, C1
// controls and bytes that are not UTF-8 as \xNN, so that text quoted from a
// file cannot drive the terminal; so are the bytes of the invisible format
// characters (the byte-order mark U+FEFF, the soft hyphen, zero-width and
// direction marks U+200B-U+200F, U+2028-U+202E, U+2060-U+2064), so that a
// message shows what a line holds.
std::string TerminalText(std::string_view text);
// `text` without a UTF-8 byte-order mark at its start (Windows Notepad
// writes one); the readers of INI and preference texts pass over it.
inline std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}
// A message box's text as one line: each line break (CR LF, LF or CR)
// becomes " / ". OneLineMessage("No file\nTry again") is
// "No file / Try again".
std::string OneLineMessage(std::string_view text);
// Appends `text` with every line feed written as CR LF, the line end of
// every file the system writes.
void AppendCrLf(std::string& out, std::string_view text);

}  // namespace velmora
