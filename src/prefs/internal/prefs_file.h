// The preference file format: the "name = value" lines a page's store reads
// and the commented blocks it writes.
//
// Reading: every line is stripped of white space at both ends; empty lines
// and lines that start with "#" are skipped; any other line splits at its
// first "=" into a name, whose underscores stand for spaces, and a value,
// both stripped. A long password's base64 encoding goes on over the lines
// after its own (the store asks for them, see TakeContinuation).
//
// Writing: a header of four lines ("#", "# Last updated: <time>", "#", an
// empty line), then per preference a line "#", one line "# <text>" per line
// of its comment, a line "#", the line "<name> = <text>" with the name's
// spaces written as underscores, and an empty line. Lines end in CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace velmora::prefs::internal {

// A preference name as file lines spell it: every space an underscore.
std::string UnderscoredName(std::string name);
// A name from a file line as the store holds it: every underscore a space.
std::string SpacedName(std::string name);

// One "name = value" line; the name has its underscores as spaces.
struct PrefsLine {
  std::string_view name;
  std::string_view value;
};

// The preference lines of a file's content, in file order.
class PrefsFileReader {
 public:
  // `content` and `storage_name` must outlive the reader; `storage_name`
  // names the file in errors.
  PrefsFileReader(std::string_view content, const std::string& storage_name)
      : content_(WithoutByteOrderMark(content)), storage_name_(storage_name) {
    name_.reserve(64);  // room for any usual name, so that it is made once
  }

  // The next preference line (its views valid until the next call), or
  // nothing at the end. Throws ParseError for a line without "=".
  std::optional<PrefsLine> Next();

  // Appends to `value` the lines after the current one that carry on a
  // password's encoding: each base64 line, up to the first line that is not
  // one or whose text before its "=" names a preference, as
  // `is_preference(name)` says (a base64 line holds no underscores).
  template <typename IsPreference>
  void TakeContinuation(std::string& value, IsPreference&& is_preference) {
    while (std::optional<std::string_view> line = PeekBase64Line()) {
      const size_t pad = line->find('=');
      if (pad != std::string_view::npos && is_preference(line->substr(0, pad))) return;
      value += *line;
      pos_ = peeked_end_;
    }
  }

 private:
  // The next line stripped when it is a base64 line, without taking it.
  std::optional<std::string_view> PeekBase64Line();
  // The line starting at `pos` (without its line feed) and the start of the
  // line after it; nothing past the end. The text after the last line feed
  // is a line too.
  std::optional<std::string_view> LineAt(size_t pos, size_t& next) const;

  std::string_view content_;
  const std::string& storage_name_;
  size_t pos_ = 0;          // start of the next line; past the end when done
  size_t peeked_end_ = 0;   // end of the line PeekBase64Line returned
  std::string name_;         // the current line's name, underscores as spaces
};

// One preference's block in a file.
struct PrefsBlock {
  std::string_view name;     // as held (spaces written as underscores)
  std::string_view comment;  // lines end in line feeds
  std::string_view text;     // the stored text; a password's encoding ends in a line feed
};

// The whole file: the header with `time_text`, then every block, with CR LF
// line ends (line feeds inside a text become CR LF too).
std::string PrefsFileText(std::string_view time_text, const std::vector<PrefsBlock>& blocks);

}  // namespace velmora::prefs::internal
