// The protocol-class choice: a modal dialog with one button per class name
// ("BetaSMR", "Alpha-Theta", "Experimental") that returns the class code.
//
//   std::optional<std::string> pcode = SelectProtocol(".");   // "AT", or nothing
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::clients {

inline constexpr std::string_view kProtocolDialogTitle = "Choosing protocol class";
inline constexpr std::string_view kProtocolDialogText = "Choose protocol class for this client";
inline constexpr std::string_view kProtocolDialogGeometry = "+0+60";

// Shows "Choosing protocol class" over `root` at "+0+60" with `text` as its
// message and the class names as buttons, then `canx` when given. Returns
// the code of the class pressed ("SMR", "AT" or "EXP"); nothing for `canx`
// or the close control. Throws tk::Error when Tk fails or `canx` repeats a
// class name.
std::optional<std::string> SelectProtocol(const std::string& root,
                                          const std::string& text = std::string(kProtocolDialogText),
                                          const std::optional<std::string>& canx = std::nullopt);

}  // namespace velmora::clients
