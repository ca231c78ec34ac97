// The typed store's converters as one table: per type, the converter that
// reads a stored text into the value held and the one that turns a held value
// into what is stored. Behaviour lives in the table, not in a method per type.
//
//   const TypeConverters* c = FindTypeConverters("integer");
//   c->read(store, "Count", Value::Text(" 12"));   // -> 12
//   c->store(store, "Count", Value::Float(2.9));   // -> 2
#pragma once

#include <string>
#include <string_view>

#include "common/value.h"

namespace velmora::prefs {

class UserPrefs;

namespace internal {

// One conversion: (the store, the preference name, the value) -> the
// converted value. The store supplies the enumerations of "enum"
// preferences. Throws ValueError when the value fails the type.
using ConvertFunction = Value (*)(const UserPrefs& store, std::string_view name, const Value& value);

struct TypeConverters {
  std::string_view type;  // "string", "password", "text", "integer", ...
  ConvertFunction read;   // stored text -> value held
  ConvertFunction store;  // value held -> value whose text form is stored
};

// The converters of `type`: string, password, text, integer, hex, float,
// boolean, enum, color, hexcolor, font. Null for any other type (the
// editor's "title" rows): such values are stored in their text form and
// read only while locked.
const TypeConverters* FindTypeConverters(std::string_view type);

}  // namespace internal
}  // namespace velmora::prefs
