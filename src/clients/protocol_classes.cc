#include "clients/protocol_classes.h"

namespace velmora::clients {

namespace {

// The entry of `to` at the position of `key` in `from`; "_ALL_" gives all
// of `to` joined by commas.
std::optional<std::string> Translate(std::string_view key,
                                     const std::array<std::string_view, 3>& from,
                                     const std::array<std::string_view, 3>& to) {
  if (key == kAllClasses) {
    std::string all;
    for (std::string_view item : to) all += (all.empty() ? "" : ",") + std::string(item);
    return all;
  }
  for (size_t i = 0; i < from.size(); ++i)
    if (from[i] == key) return std::string(to[i]);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProtocolName(std::string_view code) {
  return Translate(code, kClassCodes, kClassNames);
}

std::optional<std::string> ProtocolCode(std::string_view name) {
  return Translate(name, kClassNames, kClassCodes);
}

}  // namespace velmora::clients
