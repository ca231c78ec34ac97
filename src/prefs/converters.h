// The value conversions behind the typed store's converters: text forms,
// numbers, booleans, hexadecimal texts, enumerations and the "text" type's
// line-break encoding. Each takes a dynamic value and returns the converted
// one, or throws ValueError with the parser's message.
#pragma once

#include <string>
#include <string_view>

#include "common/value.h"

namespace velmora::prefs {

// The plain text form of a value, as files and the registry hold it: an
// integer in decimal, a floating-point number in the number text form (2 ->
// "2.0"), a boolean "0" or "1", a text (byte or Unicode) unchanged, null as
// the empty text, a structure as its font literal. Throws ValueError only for
// a structure nested too deeply.
std::string TextForm(const Value& value);

// Two values equal, with byte texts and Unicode texts of the same bytes taken
// as equal (schemas from older pickles hold byte texts).
bool SameValue(const Value& a, const Value& b);

// A value read as an integer of any size: a text holding an optional sign and
// decimal digits (white space around them allowed); an integer or boolean as
// its number; a floating-point number cut toward zero.
// Throws ValueError ("invalid literal for an integer: 'x'", "cannot convert
// infinity to an integer", ...).
Value IntegerOf(const Value& value);

// A value read as a floating-point number: a text of an optional sign, digits
// with an optional decimal point and an optional exponent (white space around
// allowed); any integer or boolean. Throws ValueError for other values and for
// results that are not finite ("1e999").
Value FloatOf(const Value& value);

// 1 or 0 (as integers) for a value: a text lowered to small letters, "yes" and
// "true" give 1, "no" and "false" give 0, and any other text must be a decimal
// integer (non-zero gives 1); other values give 1 when non-zero and non-empty.
// Throws ValueError for a text that is none of these, the empty text included.
Value BooleanOf(const Value& value);

// Throws ValueError("Invalid hex value") unless `value` is a text that reads as
// a hexadecimal integer: optional sign, optional "0x"/"0X", at least one
// hexadecimal digit, white space around allowed.
void CheckHexText(const Value& value);

// The "text" type in storage: every carriage return becomes a space and every
// line feed a "|" (so CR LF becomes " |"); and back, every "|" a line feed.
std::string TextToStorage(std::string_view text);
std::string TextFromStorage(std::string_view stored);

// The enumeration entry that `value` stands for among `entries` (a tuple or
// list of texts). `name` is the preference's name for the messages.
//   - no entries (null, not a sequence, or empty): ValueError "No enumerations
//     defined for <name>", whatever `allow` says;
//   - a value equal to an entry: the value itself;
//   - else the value read as an integer indexes the entries (negative counts
//     from the end).
// When the value is not an integer or the index is out of range: with `allow`
// the first entry, else ValueError "Enum value <v> must be one of <entries>"
// (not a number) or "Enum Value <v> must be one of <entries>" (out of range),
// the entries written as a font literal.
Value EnumOf(std::string_view name, const Value& value, const Value& entries, bool allow);

}  // namespace velmora::prefs
