/*
 * Tests, converts and escapes byte strings for display, keeping no state between calls. File text
 * takes one of two routes: DisplayText checks it with IsValidUtf8 and rereads all of it through
 * the Windows-1252 table when the check fails, while TerminalText keeps the good sequences and
 * turns the rest into hex escapes. AppendUtf8 and AppendHexEscape write the output of these routes
 * onto a string that the caller owns. Sizes are in bytes except in Utf8Length and PadText, which
 * count code points.
 */
#include "common/text.h"

#include <cstdint>
#include <cstring>

namespace velmora {

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool AsciiIEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // With ',' the text "a,,b" gives "a", "" and "b", and "a," gives "a" and "". In the second
    // case start ends up equal to s.size(), where find reports npos and substr yields an empty
    // view, so the last part needs no special case.
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

namespace {

// Whether every byte is below 0x80, eight bytes at a time (the last eight
// read again, overlapping, rather than one by one).
bool IsAscii(std::string_view s) {
  const size_t n = s.size();
  uint64_t any = 0;
  if (n >= 8) {
    uint64_t word;
    for (size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&word, s.data() + i, 8);
      any |= word;
    }
    // For 13 bytes the loop reads 0 to 7 and this read covers 5 to 12. Shorter texts cannot come
    // here, as n - 8 would wrap around.
    std::memcpy(&word, s.data() + n - 8, 8);
    any |= word;
  } else {
    for (char c : s) any |= static_cast<unsigned char>(c);
  }
  return (any & 0x8080808080808080ull) == 0;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  if (IsAscii(s)) return true;  // most texts are
  size_t i = 0, n = s.size();
  while (i < n) {
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned int cp;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0xF5 upwards would pass
    // U+10FFFF, so they are refused, as is a continuation byte in the lead place.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The lead byte alone does not rule out every bad value: E0 80 80 decodes to 0, which is
    // overlong, and ED A0 80 to 0xD800, a surrogate.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined ones, shown as
// the C1 control of the same number (as Python's cp1252 decoder would fail,
// we keep the text rather than lose it).
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The lead byte's high bits tell the sequence length and each later byte carries six bits: 0x20AC
// comes out as E2 82 AC. The value is not checked here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char c : s) {
    char32_t cp = c;
    // Byte 0x80 becomes U+20AC through the table; 0xE9 lies outside it and stays U+00E9, and 0x81
    // has a 0 entry and stays U+0081.
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

std::string DisplayText(std::string_view s) {
  // One bad byte sends the whole text to Windows-1252, so a valid C3 A9 elsewhere in it then shows
  // as two characters.
  return IsValidUtf8(s) ? std::string(s) : Cp1252ToUtf8(s);
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string PadText(std::string_view shown, size_t width, bool align_right) {
  size_t length = Utf8Length(shown);
  // Also keeps the unsigned width - length below from wrapping around.
  if (length >= width) return std::string(shown);
  std::string blanks(width - length, ' ');
  return align_right ? blanks + std::string(shown) : std::string(shown) + blanks;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // At the end of the text next is 0, which fails the continuation test and so refuses a cut-off
    // character.
    unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80) return false;
    // C3 A9 gives 0xC0 | 0x29 = 0xE9. C2 and C3 are the only leads whose characters lie in U+0080
    // to U+00FF.
    out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    ++i;
  }
  return true;
}

void AppendHexEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsAsciiControl(c)) AppendHexEscape(out, c);
    else out += static_cast<char>(c);
  }
  return out;
}

namespace {

// Whether the UTF-8 sequence of one character is an invisible format
// character (see TerminalText).
bool IsInvisibleFormat(std::string_view seq) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(seq[i]); };
  if (seq.size() == 2) return b(0) == 0xC2 && b(1) == 0xAD;  // U+00AD
  if (seq.size() != 3) return false;
  if (b(0) == 0xEF) return b(1) == 0xBB && b(2) == 0xBF;  // U+FEFF
  if (b(0) != 0xE2) return false;
  if (b(1) == 0x80) return (b(2) >= 0x8B && b(2) <= 0x8F) || (b(2) >= 0xA8 && b(2) <= 0xAE);
  return b(1) == 0x81 && b(2) >= 0xA0 && b(2) <= 0xA4;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Length promised by the lead byte; 0 for a stray continuation byte or a byte from 0xF8 up,
    // which cannot start a sequence.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 1) {
      if (IsAsciiControl(c)) AppendHexEscape(out, c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::string_view sequence = length == 0 || i + length > text.size() ? std::string_view() : text.substr(i, length);
    bool c1_control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (sequence.empty() || !IsValidUtf8(sequence) || c1_control) {
      AppendHexEscape(out, c);
      // Only one byte is passed over, so that reading picks up again at the next one: E2 41 gives
      // \xe2 and then a plain A.
      ++i;
      continue;
    }
    if (IsInvisibleFormat(sequence)) {
      for (char b : sequence) AppendHexEscape(out, static_cast<unsigned char>(b));
      i += length;
      continue;
    }
    out += sequence;
    i += length;
  }
  return out;
}

std::string OneLineMessage(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // Takes CR LF as one break; without this step it would give " / " twice.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += " / ";
    } else {
      line += text[i];
    }
  }
  return line;
}

void AppendCrLf(std::string& out, std::string_view text) {
  for (char c : text) {
    // A CR already in front is not noticed: "a\r\n" becomes "a\r\r\n", so the input should use
    // bare line feeds.
    if (c == '\n') out += '\r';
    out += c;
  }
}

}  // namespace velmora
