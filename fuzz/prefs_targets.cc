// The typed preferences' fuzz targets: the preference file, the font literal
// and base64.
#include "entries.h"

#include <optional>
#include <string>

#include "common/text.h"
#include "common/value.h"
#include "platform/file_system.h"
#include "prefs/base64.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"
#include "prefs/user_prefs.h"
#include "prefs_page.h"
#include "support.h"

namespace velmora::fuzz {

namespace {

bool HasLoneCr(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return true;
  return false;
}

}  // namespace

void PrefsFile(std::string_view input) {
  MemoryFileSystem memory;
  platform::ScopedFileSystem use(memory);

  // Without a reporter an invalid value ends the read with its error.
  memory.files[kPrefsPath] = std::string(input);
  try {
    prefs::UserPrefs strict(Page(nullptr));
  } catch (const prefs::ParseError&) {
  } catch (const prefs::ValueError&) {
  }

  // With one, only a line without "=" ends it: the defaults are valid.
  memory.files[kPrefsPath] = std::string(input);
  int reports = 0;
  const prefs::Reporter count = [&](const Value&, const std::string&, const Value&, const std::string&) {
    ++reports;
  };
  std::string first;
  try {
    prefs::UserPrefs page(Page(count));
    // A font stored as a bare quoted text reads as that text, which the
    // writer takes for literal source and refuses unless it parses itself:
    // the editor reports it on saving, as both converters say. Such a value
    // is put back to the default before the page is written.
    if (page.Get("Font").IsText()) {
      page.storeOnChange = 0;
      page.Set("Font", page.Entry("Font")->default_value());
    }
    try {
      first = page.FileText(kTime);
    } catch (const prefs::ValueError& e) {
      // A carriage return inside a value is kept by the reader (lines end at
      // LF) but refused by the writer, since other readers of the file may
      // take it for a line break: the editor reports it when the page is
      // saved. Anything else read must be writable.
      if (!HasLoneCr(input)) Broken(std::string("a page read from its file cannot be written: ") + e.what());
      return;
    }
  } catch (const prefs::ParseError&) {
    return;
  }
  // What was written reads back without a report and writes the same again.
  memory.files[kPrefsPath] = first;
  reports = 0;
  prefs::UserPrefs again(Page(count));
  if (reports != 0) Broken("a written page reads back with " + std::to_string(reports) + " reports: " + Show(first));
  if (again.FileText(kTime) != first)
    Broken("a written page reads back as another page: " + Show(first) + " then " +
           Show(again.FileText(kTime)));
}

// ---- Font literal, base64 ---------------------------------------------------------

void FontLiteral(std::string_view input) {
  Value value;
  try {
    value = prefs::ParseFontLiteral(input);
  } catch (const prefs::ValueError&) {
    return;
  }
  if (!prefs::IsFontLiteralValue(value)) Broken("a parsed literal is no font literal value");
  const std::string text = prefs::FontLiteralText(value);
  Value again;
  try {
    again = prefs::ParseFontLiteral(text);
  } catch (const prefs::ValueError& e) {
    Broken("a printed literal does not parse: " + Show(text) + ": " + e.what());
  }
  if (!(again == value)) Broken("a printed literal parses to another value: " + Show(text));
  if (prefs::FontLiteralText(again) != text) Broken("a literal prints differently the second time: " + Show(text));
}

void Base64(std::string_view input) {
  const std::string encoded = prefs::Base64Encode(input);
  for (const std::string& line : Split(encoded, '\n'))
    if (line.size() > 76) Broken("an encoded line is longer than 76 characters");
  if (!input.empty() && encoded.back() != '\n') Broken("an encoding does not end in a line feed");
  std::optional<std::string> decoded = prefs::Base64Decode(encoded);
  if (!decoded || *decoded != input) Broken("encoding then decoding does not give the bytes back");

  std::optional<std::string> bytes = prefs::Base64Decode(input);
  if (!bytes) return;
  std::optional<std::string> again = prefs::Base64Decode(prefs::Base64Encode(*bytes));
  if (!again || *again != *bytes) Broken("decoded bytes do not survive encoding");
}

}  // namespace velmora::fuzz
