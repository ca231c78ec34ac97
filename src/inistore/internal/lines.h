// Line-level rules shared by the INI reader and writer: what kind of line a
// line is (one classifier, so that the writer never takes a line for
// something other than what the reader takes it for), the value an option
// line gives, and a cursor over the lines of a text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora::ini::internal {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Appends `s` lower-cased (ASCII letters only) to `out`.
inline void AppendLower(std::string& out, std::string_view s) {
  size_t at = out.size();
  out.append(s);
  for (size_t i = at; i < out.size(); ++i) out[i] = LowerAscii(out[i]);
}

// The kinds of line; a line is of the first kind that fits, in this order.
enum class LineKind {
  kComment,   // empty or white space only, '#' or ';' first, or "rem" (any
              // case) as its first word
  kIndented,  // begins with white space: continues the open option, if any
  kHeader,    // "[", one or more characters other than "]", "]", anything
  kOption,    // a name that does not begin with ':' or '=', up to the first
              // ':' or '=' (the separator), then the value
  kOther,     // none of these: a syntax error inside a section
};

struct LineParts {
  LineKind kind = LineKind::kOther;
  // kHeader: the text between the brackets, as written. kOption: the text
  // before the separator without the white space at its end, case kept.
  std::string_view name;
  // kOption: the separator's offset in the line.
  size_t separator = 0;
  // kOption: the value the line gives (OptionValue).
  std::string_view value;
};

// What `line` (without its line break) is, with its parts as views into
// `line`. Never fails.
//
//   ClassifyLine("Top = 44 ;note")   // kOption, name "Top", value "44"
//   ClassifyLine("[Game 1] x")       // kHeader, name "Game 1"
LineParts ClassifyLine(std::string_view line);

// The value of an option line whose separator is at `separator`: the rest of
// the line after the white space that follows the separator, ending before
// the first ';' when white space comes right before that ';' (an inline
// comment), without white space at its end; exactly two double quotes give
// the empty value.
std::string_view OptionValue(std::string_view line, size_t separator);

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
    if (nl && len > 0 && start[len - 1] == '\r') --len;
    line = std::string_view(start, len);
    ++number_;
    return true;
  }
  // Number of the line last returned (1 for the first).
  size_t number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t number_ = 0;
};

// Shows a line in a message: at most 200 bytes, control characters escaped.
std::string QuoteLine(std::string_view line);

}  // namespace velmora::ini::internal
