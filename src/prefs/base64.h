// Standard base64 (RFC 4648 alphabet with "=" padding), as preference files
// store passwords: output lines of 76 characters, each ended by a line feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::prefs {

// The encoding of `bytes`, with a line feed after every 76 output characters
// and one after the last line; the empty text for no bytes.
//   Base64Encode("pass") -> "cGFzcw==\n"
std::string Base64Encode(std::string_view bytes);

// The bytes that `text` encodes. Characters outside the alphabet (line
// breaks, blanks, anything else) are passed over; padding ends the data.
// Nothing when the last group of characters is incomplete ("YQ", "YQ=").
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace velmora::prefs
