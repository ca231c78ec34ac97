// Client index records as values, the way the index pickle holds them: a
// byte-text code name keys a tuple (id, full name, GUID, [class codes]).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/value.h"

namespace velmora::testing {

inline Value B(std::string s) { return Value::Bytes(std::move(s)); }

inline Value Record(const std::string& id, const std::string& full, const std::string& guid,
                    const std::vector<std::string>& classes) {
  ValueVector codes;
  for (const auto& c : classes) codes.push_back(B(c));
  return Value::Tuple({B(id), B(full), B(guid), Value::List(std::move(codes))});
}

}  // namespace velmora::testing
