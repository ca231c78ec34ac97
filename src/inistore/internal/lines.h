// Line-level helpers shared by the INI reader and writer: white space, the
// comment-line rule both of them use, and a cursor over the lines of a text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora::ini::internal {

// White space as the INI rules mean it: space, tab, LF, CR, VT, FF.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string_view TrimBoth(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

// Appends `s` lower-cased (ASCII letters only) to `out`.
inline void AppendLower(std::string& out, std::string_view s) {
  size_t at = out.size();
  out.append(s);
  for (size_t i = at; i < out.size(); ++i) out[i] = LowerAscii(out[i]);
}

// A comment line: empty or white space only, or first character '#' or ';',
// or first character 'r'/'R' with "rem" (any case) as its first word.
inline bool IsCommentLine(std::string_view line) {
  if (line.empty()) return true;
  char c = line[0];
  if (c == '#' || c == ';') return true;
  if (c == 'r' || c == 'R') {
    return line.size() >= 3 && LowerAscii(line[1]) == 'e' && LowerAscii(line[2]) == 'm' &&
           (line.size() == 3 || IsSpace(line[3]));
  }
  if (!IsSpace(c)) return false;
  for (char ch : line)
    if (!IsSpace(ch)) return false;
  return true;
}

// Walks the lines of a text. A line ends at LF; a CR right before the LF
// belongs to the line break. A last line without LF is a line too; an empty
// text has no lines.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // Sets `line` to the next line's content (without its break) and returns
  // true, or returns false at the end.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const char* start = text_.data() + pos_;
    size_t left = text_.size() - pos_;
    const void* nl = std::memchr(start, '\n', left);
    size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : left;
    pos_ += nl ? len + 1 : len;
    had_break_ = nl != nullptr;
    if (nl && len > 0 && start[len - 1] == '\r') --len;
    line = std::string_view(start, len);
    ++number_;
    return true;
  }
  // Number of the line last returned (1 for the first).
  size_t number() const { return number_; }
  // Whether the line last returned ended with a line break.
  bool had_break() const { return had_break_; }
  // Offset of the first byte after the line last returned.
  size_t position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t number_ = 0;
  bool had_break_ = false;
};

// Shows a line in a message: at most 200 bytes, control characters escaped.
std::string QuoteLine(std::string_view line);

}  // namespace velmora::ini::internal
