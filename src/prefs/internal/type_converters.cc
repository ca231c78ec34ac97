/*
 * Converts preference values between stored and held form through functions of one signature, so
 * that a table can pair a reader with a storer for each type. FindTypeConverters() hands out a
 * table row, and its caller runs the functions. The boolean and enum conversions call back into
 * the store with the preference name; the others depend on the value alone.
 */
#include "prefs/internal/type_converters.h"

#include <optional>

#include "prefs/base64.h"
#include "prefs/converters.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"
#include "prefs/user_prefs.h"

namespace velmora::prefs::internal {

namespace {

Value Unchanged(const UserPrefs&, std::string_view, const Value& value) { return value; }

// A text as it is; any other value as its text form.
Value AsText(const UserPrefs&, std::string_view, const Value& value) {
  return value.IsString() ? value : Value::Text(TextForm(value));
}

Value FromBase64(const UserPrefs&, std::string_view, const Value& value) {
  if (!value.IsString()) throw ValueError("A password must be stored as base64 text");
  std::optional<std::string> decoded = Base64Decode(value.AsString());
  if (!decoded) throw ValueError("Incorrect padding: the base64 text ends in an incomplete group");
  return Value::Text(std::move(*decoded));
}

Value ToBase64(const UserPrefs&, std::string_view, const Value& value) {
  // A value that is not text is encoded by its text form: the integer 12 is encoded as "12" and
  // reads back as that text.
  return Value::Text(Base64Encode(TextForm(value)));
}

Value LinesFromStorage(const UserPrefs&, std::string_view, const Value& value) {
  return Value::Text(TextFromStorage(TextForm(value)));
}

Value LinesToStorage(const UserPrefs&, std::string_view, const Value& value) {
  return Value::Text(TextToStorage(TextForm(value)));
}

Value AsInteger(const UserPrefs&, std::string_view, const Value& value) { return IntegerOf(value); }

Value AsFloat(const UserPrefs&, std::string_view, const Value& value) { return FloatOf(value); }

Value CheckedHex(const UserPrefs&, std::string_view, const Value& value) {
  CheckHexText(value);
  return value;
}

Value AsBoolean(const UserPrefs& store, std::string_view name, const Value& value) {
  return store.valueToBoolean(name, value);
}

// Reading refuses a value that is no entry; storing puts the first entry in its place.
Value StrictEnum(const UserPrefs& store, std::string_view name, const Value& value) {
  return store.valueToEnum(name, value, 0);
}

Value LenientEnum(const UserPrefs& store, std::string_view name, const Value& value) {
  return store.valueToEnum(name, value, 1);
}

Value ParsedFont(const UserPrefs&, std::string_view, const Value& value) {
  if (value.IsString()) return ParseFontLiteral(value.AsString());
  // FontLiteralText() can print a float, but that text would not parse back, so ('Courier', 12.5)
  // is refused here. For a value nested too deep it throws its own ValueError first.
  if (!IsFontLiteralValue(value)) throw ValueError("Not a font literal value: " + FontLiteralText(value));
  return value;
}

// A text must read back as a literal and is stored unchanged; a structure
// becomes its literal.
Value FontText(const UserPrefs& store, std::string_view name, const Value& value) {
  if (value.IsString()) {
    ParseFontLiteral(value.AsString());
    return value;
  }
  // The value is no string here, so ParsedFont() either returns it unchanged or throws before an
  // unreadable literal is made.
  return Value::Text(FontLiteralText(ParsedFont(store, name, value)));
}

// "string" and "color" differ only in reading: the first keeps any value as it came, the second
// turns one that is no string into its text form.
constexpr TypeConverters kTypeConverters[] = {
    {"string", Unchanged, AsText},
    {"password", FromBase64, ToBase64},
    {"text", LinesFromStorage, LinesToStorage},
    {"integer", AsInteger, AsInteger},
    {"hex", CheckedHex, CheckedHex},
    {"float", AsFloat, AsFloat},
    {"boolean", AsBoolean, AsBoolean},
    {"enum", StrictEnum, LenientEnum},
    {"color", AsText, AsText},
    {"hexcolor", AsText, AsText},
    {"font", ParsedFont, FontText},
};

}  // namespace

// The type must match exactly. The pointer refers to the static table, so it stays valid and is
// not the caller's to free.
const TypeConverters* FindTypeConverters(std::string_view type) {
  for (const TypeConverters& entry : kTypeConverters)
    if (entry.type == type) return &entry;
  return nullptr;
}

}  // namespace velmora::prefs::internal
