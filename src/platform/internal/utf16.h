// UTF-8 <-> UTF-16, for the Win32 W functions: the system's texts are UTF-8
// on our side and UTF-16 on Windows'. Portable, so both directions are tested
// on every host.
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform::internal {

// `utf8` in UTF-16. Bytes that are not valid UTF-8 are read as Windows-1252
// first (DisplayText, the rule for showing file bytes). NULs pass through.
std::u16string Utf16FromUtf8(std::string_view utf8);

// `utf16` in UTF-8; a surrogate without its pair becomes U+FFFD. NULs pass
// through.
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace velmora::platform::internal
