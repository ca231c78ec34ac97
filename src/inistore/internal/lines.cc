#include "inistore/internal/lines.h"

#include <algorithm>

#include "common/text.h"

namespace velmora::ini::internal {

namespace {

bool IsCommentLine(std::string_view line) {
  if (line.empty()) return true;
  const char c = line[0];
  if (c == '#' || c == ';') return true;
  // The word must end there: "REM x" is a comment, but "remote=1" is an option.
  if (c == 'r' || c == 'R') {
    return line.size() >= 3 && LowerAscii(line[1]) == 'e' && LowerAscii(line[2]) == 'm' &&
           (line.size() == 3 || IsAsciiSpace(line[3]));
  }
  return IsAsciiSpace(c) && std::all_of(line.begin(), line.end(), IsAsciiSpace);
}

}  // namespace

LineParts ClassifyLine(std::string_view line) {
  LineParts parts;
  if (IsCommentLine(line)) {
    parts.kind = LineKind::kComment;
    return parts;
  }
  const char first = line[0];
  if (IsAsciiSpace(first)) {
    parts.kind = LineKind::kIndented;
    return parts;
  }
  if (first == '[') {
    const size_t close = line.find(']', 1);
    // "[]" is no header and falls through, so "[]=x" becomes an option named "[]".
    if (close != std::string_view::npos && close > 1) {
      parts.kind = LineKind::kHeader;
      parts.name = line.substr(1, close - 1);
      return parts;
    }
  }
  if (first == ':' || first == '=') return parts;  // kOther
  size_t separator = 1;
  while (separator < line.size() && line[separator] != ':' && line[separator] != '=') ++separator;
  if (separator == line.size()) return parts;  // kOther
  parts.kind = LineKind::kOption;
  parts.name = TrimRight(line.substr(0, separator));
  parts.separator = separator;
  parts.value = OptionValue(line, separator);
  return parts;
}

std::string_view OptionValue(std::string_view line, size_t separator) {
  size_t start = separator + 1;
  while (start < line.size() && IsAsciiSpace(line[start])) ++start;
  // `separator` must lie inside the line; then `start` is at most line.size(), where substr gives
  // an empty view.
  std::string_view value = line.substr(start);
  // Only the first ';' can open an inline comment, and only after white
  // space (the blanks after the separator count).
  const size_t semicolon = value.find(';');
  // `start` is at least 1, so the index cannot wrap. "a=b;c ;d" keeps "b;c ;d", while "a= ;x"
  // gives an empty value.
  if (semicolon != std::string_view::npos && IsAsciiSpace(line[start + semicolon - 1]))
    value = value.substr(0, semicolon);
  value = TrimRight(value);
  return value == "\"\"" ? std::string_view() : value;
}

std::string QuoteLine(std::string_view line) {
  std::string out = "'";
  size_t shown = std::min<size_t>(line.size(), 200);
  for (size_t i = 0; i < shown; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\' || c == '\'') out += '\\', out += static_cast<char>(c);
    else if (IsAsciiControl(c)) AppendHexEscape(out, c);
    else out += static_cast<char>(c);
  }
  out += shown < line.size() ? "'..." : "'";
  return out;
}

}  // namespace velmora::ini::internal
