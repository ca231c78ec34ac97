#include "pickle/internal/bigint.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::pickle::internal {

namespace {

constexpr uint32_t kChunk = 1000000000;  // nine decimal digits per limb step

// Little-endian 32-bit limbs of the magnitude of little-endian bytes.
std::vector<uint32_t> BytesToLimbs(const std::string& bytes) {
  std::vector<uint32_t> limbs((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i)
    limbs[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  return limbs;
}

// Two's complement negation of little-endian bytes, in place.
void Negate(std::string& bytes) {
  unsigned carry = 1;
  for (char& c : bytes) {
    unsigned v = static_cast<unsigned char>(~static_cast<unsigned char>(c)) + carry;
    c = static_cast<char>(v & 0xFF);
    carry = v >> 8;
  }
}

}  // namespace

std::string TwosComplementToDecimal(std::string_view input) {
  std::string bytes(input);
  bool negative = !bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 0x80);
  if (negative) Negate(bytes);
  std::vector<uint32_t> limbs = BytesToLimbs(bytes);
  std::vector<uint32_t> chunks;  // base 10^9, least significant first
  while (!limbs.empty()) {
    uint64_t rem = 0;
    for (size_t i = limbs.size(); i-- > 0;) {
      uint64_t cur = (rem << 32) | limbs[i];
      limbs[i] = static_cast<uint32_t>(cur / kChunk);
      rem = cur % kChunk;
    }
    chunks.push_back(static_cast<uint32_t>(rem));
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  if (chunks.empty()) return "0";
  std::string out = negative ? "-" : "";
  out += std::to_string(chunks.back());
  for (size_t i = chunks.size() - 1; i-- > 0;) {
    std::string part = std::to_string(chunks[i]);
    out.append(9 - part.size(), '0');
    out += part;
  }
  return out;
}

std::string DecimalToTwosComplement(std::string_view decimal) {
  bool negative = !decimal.empty() && decimal[0] == '-';
  std::string_view digits = decimal.substr(negative ? 1 : 0);
  std::vector<uint32_t> limbs;  // magnitude, little-endian
  size_t first = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
  for (size_t pos = 0, len = first; pos < digits.size(); pos += len, len = 9) {
    uint32_t part = 0, scale = 1;
    for (size_t k = 0; k < len; ++k) {
      part = part * 10 + static_cast<uint32_t>(digits[pos + k] - '0');
      scale *= 10;
    }
    uint64_t carry = part;
    for (uint32_t& limb : limbs) {
      uint64_t cur = static_cast<uint64_t>(limb) * scale + carry;
      limb = static_cast<uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry) limbs.push_back(static_cast<uint32_t>(carry));
  }
  std::string bytes;
  for (uint32_t limb : limbs)
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((limb >> (8 * k)) & 0xFF);
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  if (bytes.empty()) return bytes;
  // One more byte when the top bit is taken, so the sign reads right.
  if (static_cast<unsigned char>(bytes.back()) & 0x80) bytes += '\0';
  if (negative) {
    Negate(bytes);
    // -2^(8n-1) needs no sign byte of its own: 0x80 0xFF... -> drop the 0xFF.
    while (bytes.size() > 1 && static_cast<unsigned char>(bytes.back()) == 0xFF &&
           (static_cast<unsigned char>(bytes[bytes.size() - 2]) & 0x80))
      bytes.pop_back();
  }
  return bytes;
}

}  // namespace velmora::pickle::internal
