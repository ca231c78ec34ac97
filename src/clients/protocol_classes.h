// The protocol classes: the parallel tables of class codes (kClassCodes, the
// list known as vals) and class names (kClassNames, known as choices), and the
// look-ups between them. Each class is a
// subdirectory of a client directory named by its code.
//
//   ProtocolName("AT")      -> "Alpha-Theta"
//   ProtocolCode("_ALL_")   -> "SMR,AT,EXP"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::clients {

// Class codes and, at the same positions, their names.
inline constexpr std::array<std::string_view, 3> kClassCodes = {"SMR", "AT", "EXP"};
inline constexpr std::array<std::string_view, 3> kClassNames = {"BetaSMR", "Alpha-Theta",
                                                                "Experimental"};
// The text that stands for all classes at once.
inline constexpr std::string_view kAllClasses = "_ALL_";

// The name of class `code` ("SMR" -> "BetaSMR"); for "_ALL_" all names joined
// by commas; nothing for any other text (the match is exact, case included).
std::optional<std::string> ProtocolName(std::string_view code);

// The code of class `name` ("Alpha-Theta" -> "AT"); for "_ALL_" all codes
// joined by commas; nothing for any other text.
std::optional<std::string> ProtocolCode(std::string_view name);

}  // namespace velmora::clients
