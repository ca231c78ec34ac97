// The preference page that the preference targets read, write and save: one
// preference of every type, a locked one and a deprecated name, in the file
// kPrefsPath of the memory file system; kTime is the time its files are
// written with.
#pragma once

#include <string>

#include "common/value.h"
#include "prefs/user_prefs.h"

namespace velmora::fuzz {

inline constexpr char kPrefsPath[] = "C:\\Prefs\\page.nin";
inline constexpr char kTime[] = "Wed Dec  6 09:41:00 2026";

inline Value T(const std::string& s) { return Value::Text(s); }

// One page with a preference of every type, a locked one and a deprecated name.
inline prefs::UserPrefsArgs Page(prefs::Reporter reporter) {
  struct Row {
    const char* name;
    const char* type;
    Value default_value;
    bool locked;
  };
  const Row rows[] = {
      {"Client info", "string", T("C:\\Velmora\\CLIENTS"), false},
      {"Secret", "password", T("pass"), false},
      {"Notes", "text", T("one\ntwo"), false},
      {"Count", "integer", Value::Int(7), false},
      {"Mask", "hex", T("1F"), false},
      {"Gain", "float", Value::Float(0.5), false},
      {"Use it", "boolean", Value::Int(1), false},
      {"Level", "enum", T("Low"), false},
      {"Colour", "color", T("black"), false},
      {"Back", "hexcolor", T("#ffffff"), false},
      {"Font", "font", Value::Tuple({T("Helvetica"), Value::Int(12)}), false},
      {"Fixed", "integer", Value::Int(3), true},
  };
  Value allowed = Value::NewDict();
  ValueVector order;
  for (const Row& row : rows) {
    ValueVector entry = {T(row.type), row.default_value, T(std::string(row.name) + "\nsecond line")};
    if (row.locked) entry.push_back(Value::Int(1));
    allowed.DictSet(T(row.name), Value::Tuple(std::move(entry)));
    order.push_back(T(row.name));
  }
  allowed.DictSet(T("Hidden"), Value::Tuple({T("integer"), Value::Int(0), T("not in order")}));
  Value enums = Value::NewDict();
  enums.DictSet(T("Level"), Value::Tuple({T("Low"), T("Medium"), T("High")}));
  return {.filename = kPrefsPath,
          .withorder = Value::List(std::move(order)),
          .withallowedValues = allowed,
          .withenumValues = enums,
          .withdeprecated = Value::List({T("Old thing")}),
          .saywhy = std::move(reporter)};
}

}  // namespace velmora::fuzz
