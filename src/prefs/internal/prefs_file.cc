#include "prefs/internal/prefs_file.h"

#include <cctype>

#include "common/text.h"
#include "prefs/errors.h"

namespace velmora::prefs::internal {

namespace {

std::string Replaced(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

// Base64 data characters, then "=" padding only; the empty line counts.
bool IsBase64Line(std::string_view line) {
  // Without "=", pad is npos and every character must be data. "QUI=" passes; "QU=I" fails, as
  // only "=" may follow the first "=".
  const size_t pad = line.find('=');
  if (pad == 0) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const bool data = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
    if (i < pad ? !data : c != '=') return false;
  }
  return true;
}

}  // namespace

std::string UnderscoredName(std::string name) { return Replaced(std::move(name), ' ', '_'); }

std::string SpacedName(std::string name) { return Replaced(std::move(name), '_', ' '); }

// Inline: Next asks for every line of the file.
inline std::optional<std::string_view> PrefsFileReader::LineAt(size_t pos, size_t& next) const {
  if (pos > content_.size()) return std::nullopt;
  size_t nl = content_.find('\n', pos);
  if (nl == std::string_view::npos) nl = content_.size();
  next = nl + 1;
  return content_.substr(pos, nl - pos);
}

std::optional<PrefsLine> PrefsFileReader::Next() {
  size_t next = 0;
  while (true) {
    // White space before a line's first character is passed over, and with
    // it every blank line; the line then starts with what Trim would keep,
    // so a comment, most of a file, is left as soon as its "#" is seen.
    while (pos_ < content_.size() && IsAsciiSpace(content_[pos_])) ++pos_;
    const std::optional<std::string_view> raw = LineAt(pos_, next);
    if (!raw) return std::nullopt;
    pos_ = next;
    if (raw->empty() || raw->front() == '#') continue;  // empty: the end
    const std::string_view line = TrimRight(*raw);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw ParseError(std::string(line), storage_name_);
    name_.assign(Trim(line.substr(0, eq)));
    for (char& c : name_)
      if (c == '_') c = ' ';
    return PrefsLine{name_, Trim(line.substr(eq + 1))};
  }
}

std::optional<std::string_view> PrefsFileReader::PeekBase64Line() {
  std::optional<std::string_view> line = LineAt(pos_, peeked_end_);
  if (!line) return std::nullopt;
  const std::string_view stripped = Trim(*line);
  if (!IsBase64Line(stripped)) return std::nullopt;
  return stripped;
}

std::string PrefsFileText(std::string_view time_text, const std::vector<PrefsBlock>& blocks) {
  size_t size = 32 + time_text.size();
  for (const PrefsBlock& block : blocks)
    size += 24 + block.name.size() + block.comment.size() + 16 + block.text.size() * 17 / 16;
  std::string out;
  out.reserve(size);
  out += "#\r\n# Last updated: ";
  AppendCrLf(out, time_text);
  out += "\r\n#\r\n\r\n";
  for (const PrefsBlock& block : blocks) {
    out += "#\r\n";
    for (std::string_view line : Split(block.comment, '\n')) {
      // A comment line that already ends in CR would otherwise come out with CR CR LF.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out += "# ";
      AppendCrLf(out, line);
      out += "\r\n";
    }
    out += "#\r\n";
    AppendCrLf(out, UnderscoredName(std::string(block.name)));
    out += " = ";
    AppendCrLf(out, block.text);
    out += "\r\n\r\n";
  }
  return out;
}

}  // namespace velmora::prefs::internal
