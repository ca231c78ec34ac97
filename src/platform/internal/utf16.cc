/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Input that is not valid UTF-8
 * is first turned into displayable text, because the decoder does no checks of its own.
 */
#include "platform/internal/utf16.h"

#include "common/text.h"

namespace velmora::platform::internal {

namespace {

// The code point starting at `at` of valid UTF-8; moves `at` past it.
char32_t NextCodePoint(std::string_view s, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    at += 1;
    return lead;
  }
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F,
  // giving 2, then 0x82, then 0x20AC.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (byte(at + i) & 0x3F);
  at += extra + 1;
  return cp;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) {
    // The second call gets past the check only if DisplayText returns valid UTF-8.
    const std::string valid = DisplayText(utf8);
    return Utf16FromUtf8(valid);
  }
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, at);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // U+1F600 less 0x10000 is 0xF600, which gives the pair D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // The length test comes first, so a high surrogate at the end reads nothing beyond the text.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace velmora::platform::internal
