#include "prefs/base64.h"

#include <array>
#include <cstdint>

namespace velmora::prefs {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;

// Sextet of each byte, -1 for bytes outside the alphabet.
constexpr std::array<int8_t, 256> MakeTable() {
  std::array<int8_t, 256> table{};
  for (auto& t : table) t = -1;
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 256> kTable = MakeTable();

bool IsDataOrPad(char c) { return c == '=' || kTable[static_cast<unsigned char>(c)] >= 0; }

// Whether the first data or pad character after position `i` is a pad.
bool NextIsPad(std::string_view text, size_t i) {
  for (size_t j = i + 1; j < text.size(); ++j)
    if (IsDataOrPad(text[j])) return text[j] == '=';
  return false;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 1);
  size_t line = 0;
  auto put = [&](char c) {
    out += c;
    if (++line == kLineLength) {
      out += '\n';
      line = 0;
    }
  };
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    size_t n = bytes.size() - i;
    if (n > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[(group >> 18) & 63]);
    put(kAlphabet[(group >> 12) & 63]);
    put(n > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    put(n > 2 ? kAlphabet[group & 63] : '=');
  }
  if (line != 0) out += '\n';
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int bit_count = 0;
  int quad_pos = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      // A pad ends the data once a group holds two characters (then only
      // when a second pad follows) or three; earlier pads are passed over.
      if (quad_pos == 3 || (quad_pos == 2 && NextIsPad(text, i))) return out;
      continue;
    }
    int sextet = kTable[static_cast<unsigned char>(c)];
    if (sextet < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(sextet);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out += static_cast<char>((bits >> bit_count) & 0xff);
      bits &= (1u << bit_count) - 1;
    }
    quad_pos = (quad_pos + 1) % 4;
  }
  if (quad_pos != 0) return std::nullopt;
  return out;
}

}  // namespace velmora::prefs
