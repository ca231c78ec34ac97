/*
 * Parses the text once, splits off the tag options when the literal is a pair ending in a
 * dictionary, and checks that what remains starts with a family. DialogSettings then reads the
 * spec by position and the options by key. A setting it cannot read stays empty instead of failing
 * the whole text.
 */
#include "prefeditor/font_button_look.h"

#include <optional>
#include <string>

#include "common/text.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"

namespace velmora::prefeditor {
namespace {

std::optional<int64_t> SmallInt(const Value& v) {
  if (!v.IsInt() || v.IsBigInt()) return std::nullopt;
  return v.AsInt();
}

std::optional<std::string> TextOf(const Value& v) {
  if (!v.IsString()) return std::nullopt;
  return std::string(v.AsString());
}

TagAttributeSettings DialogSettings(std::span<const Value> spec, const Value* tags) {
  TagAttributeSettings s;
  if (tags != nullptr)
    for (const auto& [key, value] : tags->Dict().items()) {
      if (!key.IsString()) continue;
      const std::string_view name = key.AsString();
      if (name == "background") s.background = TextOf(value);
      else if (name == "foreground") s.foreground = TextOf(value);
      else if (name == "relief") s.relief = TextOf(value);
      else if (name == "borderwidth") s.borderwidth = SmallInt(value);
    }
  s.font.family = TextOf(spec[0]);
  if (spec.size() > 1) s.font.size = SmallInt(spec[1]);
  // Items 0 and 1 are family and size. Styles are only ever switched on, so one that is not named
  // stays empty rather than false.
  for (size_t i = 2; i < spec.size(); ++i) {
    if (!spec[i].IsString()) continue;
    std::string word = AsciiLower(spec[i].AsString());
    if (word == "bold") s.font.bold = true;
    else if (word == "italic") s.font.italic = true;
    else if (word == "underline") s.font.underline = true;
    else if (word == "overstrike") s.font.overstrike = true;
  }
  return s;
}

}  // namespace

FontButtonLook FontButtonLookOf(std::string_view text) {
  Value parsed = prefs::ParseFontLiteral(text);
  FontButtonLook look{.spec = parsed, .settings = {}};
  const Value* tags = nullptr;
  // A plain spec of two items, such as ('helvetica', 12), fails the dictionary test and stays
  // whole.
  if (parsed.IsSequence() && parsed.Items().size() == 2 && parsed.Items()[1].IsDict()) {
    look.spec = parsed.Items()[0];
    // This points into `parsed`, which therefore has to stay unchanged until DialogSettings has
    // run.
    tags = &parsed.Items()[1];
  }
  if (!look.spec.IsSequence() || look.spec.Items().empty() || !look.spec.Items()[0].IsString())
    throw prefs::ValueError("not a font: the font spec does not start with a family");
  look.settings = DialogSettings(look.spec.Items(), tags);
  return look;
}

}  // namespace velmora::prefeditor
