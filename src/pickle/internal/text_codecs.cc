#include "pickle/internal/text_codecs.h"

#include "common/text.h"

#include <vector>

namespace velmora::pickle::internal {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::string DecodeStringEscape(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == s.size()) return "trailing \\ in string";
    c = s[i];
    switch (c) {
      case '\n': break;
      case '\\': out += '\\'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return "invalid \\x escape at position " + std::to_string(i - 1);
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        if (IsOctal(c)) {
          unsigned value = static_cast<unsigned>(c - '0');
          for (int k = 0; k < 2 && i + 1 < s.size() && IsOctal(s[i + 1]); ++k)
            value = value * 8 + static_cast<unsigned>(s[++i] - '0');
          out += static_cast<char>(value & 0xFF);
        } else {
          out += '\\';
          out += c;
        }
    }
  }
  return {};
}

std::string DecodeRawUnicodeEscape(std::string_view s, std::string& out) {
  std::u32string cps;
  cps.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      cps += static_cast<char32_t>(static_cast<unsigned char>(s[i++]));
      continue;
    }
    size_t run = 0;
    while (i < s.size() && s[i] == '\\') {
      cps += U'\\';
      ++run;
      ++i;
    }
    if (run % 2 == 0 || i == s.size() || (s[i] != 'u' && s[i] != 'U')) continue;
    cps.pop_back();  // the escaping backslash
    size_t count = s[i] == 'u' ? 4 : 8;
    size_t start = i - 1;
    ++i;
    char32_t cp = 0;
    for (size_t k = 0; k < count; ++k, ++i) {
      int h = i < s.size() ? HexValue(s[i]) : -1;
      if (h < 0) return "truncated \\" + std::string(1, s[start + 1]) + " escape at position " +
                        std::to_string(start);
      cp = cp * 16 + static_cast<char32_t>(h);
    }
    if (cp > 0x10FFFF) return "\\U escape beyond U+10FFFF at position " + std::to_string(start);
    cps += cp;
  }
  out.clear();
  out.reserve(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t cp = cps[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < cps.size() && cps[i + 1] >= 0xDC00 &&
        cps[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (cps[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      return "lone surrogate in text (character " + std::to_string(i) + ")";
    }
    AppendUtf8(out, cp);
  }
  return {};
}

}  // namespace velmora::pickle::internal
