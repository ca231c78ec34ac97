#include "clients/guid.h"

#include <cstdint>

#include "clients/error.h"
#include "common/text.h"
#include "platform/system.h"

namespace velmora::clients {

namespace {

constexpr size_t kCompressedLength = 26;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Position of `c` in the alphabet, or -1.
int SymbolValue(char c) {
  size_t pos = conversion.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

}  // namespace

std::string getGUID() { return platform::NewGuid(); }

std::optional<std::string> xconvert(std::string_view guid) {
  // The hexadecimal digits of the upper-cased text, then eight zeros.
  std::string digits;
  for (char c : AsciiUpper(guid))
    if (HexValue(c) >= 0) digits += c;
  digits += "00000000";

  // Four groups of up to ten digits, eight symbols each; the first 26
  // symbols are kept.
  std::string symbols;
  for (size_t start = 0; start < 40; start += 10) {
    if (start >= digits.size()) return std::nullopt;  // an empty group
    std::string_view group = std::string_view(digits).substr(start, 10);
    uint64_t number = 0;
    for (char c : group) number = number << 4 | static_cast<uint64_t>(HexValue(c));
    for (int i = 0; i < 8; ++i) symbols += conversion[(number >> ((7 - i) * 5)) & 31];
  }
  symbols.resize(kCompressedLength);
  return symbols;
}

std::string convertx(std::string_view compr) {
  const std::string shown = DisplayText(compr);
  if (compr.size() != kCompressedLength)
    throw Error("Not a compressed GUID (" + std::to_string(compr.size()) +
                " characters, not 26): \"" + shown + "\"");
  for (size_t i = 0; i < compr.size(); ++i) {
    if (SymbolValue(compr[i]) < 0)
      throw Error("Not a compressed GUID: \"" + shown + "\" holds \"" +
                  DisplayText(compr.substr(i, 1)) + "\" at position " + std::to_string(i + 1) +
                  ", which is not one of " + std::string(conversion));
  }
  // Six padding symbols, four groups of eight, ten hexadecimal digits each.
  // The last symbol's two low bits fall among the unused digits 33 to 40, so
  // whatever they hold is dropped.
  std::string padded = std::string(compr) + "000000";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (size_t start = 0; start < 32; start += 8) {
    uint64_t number = 0;
    for (size_t i = start; i < start + 8; ++i)
      number = number << 5 | static_cast<uint64_t>(SymbolValue(padded[i]));
    for (int i = 9; i >= 0; --i) digits += kHex[(number >> (i * 4)) & 15];
  }
  // The registry layout of the first 32 digits.
  return "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
         digits.substr(16, 4) + "-" + digits.substr(20, 12) + "}";
}

}  // namespace velmora::clients
