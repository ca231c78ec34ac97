// Helpers for the INI store's tests: an in-memory stream for WriteConfigFD
// and short ways to build and show dictionaries.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/config_dict.h"
#include "platform/file_system.h"

namespace velmora::ini::testing {

// A stream that collects what is written.
using MemoryFile = platform::StringFile;

inline ConfigDict Dict(std::initializer_list<std::pair<std::string, std::string>> items) {
  ConfigDict d;
  for (const auto& [k, v] : items) d.Set(k, v);
  return d;
}

// "key=value" pairs joined by " | ", for readable failure messages.
inline std::string Show(const ConfigDict& d) {
  std::string out;
  for (const auto& [k, v] : d) {
    if (!out.empty()) out += " | ";
    out += k + "=" + v;
  }
  return out;
}

// Lines joined with CR LF, each ended by one.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) out.append(l).append("\r\n");
  return out;
}

}  // namespace velmora::ini::testing
