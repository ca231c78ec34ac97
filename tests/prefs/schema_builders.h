// Small builders for schema values in the typed preference tests.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "common/value.h"

namespace velmora::prefs::testing {

inline Value T(const std::string& s) { return Value::Text(s); }

// An allowed-values entry (type, default, comment[, locked]).
inline Value Entry(const std::string& type, Value default_value, const std::string& comment) {
  return Value::Tuple({T(type), std::move(default_value), T(comment)});
}
inline Value LockedEntry(const std::string& type, Value default_value, const std::string& comment) {
  return Value::Tuple({T(type), std::move(default_value), T(comment), Value::Int(1)});
}

inline Value Dict(std::initializer_list<std::pair<std::string, Value>> pairs) {
  Value d = Value::NewDict();
  for (const auto& [k, v] : pairs) d.DictSet(T(k), v);
  return d;
}

inline Value Names(std::initializer_list<std::string> names) {
  ValueVector items;
  for (const auto& n : names) items.push_back(T(n));
  return Value::List(std::move(items));
}

// The four header lines with a fixed time, as FileText writes them.
inline std::string Header(const std::string& time) {
  return "#\r\n# Last updated: " + time + "\r\n#\r\n\r\n";
}

}  // namespace velmora::prefs::testing
