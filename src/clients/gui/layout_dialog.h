// The layout choice: a modal dialog with one button per layout installed
// for a protocol class (see clients/layouts.h), in one column in a
// monospaced font so that codes and descriptions line up.
//
//   std::optional<std::string> code = GetLayoutSelection(".", "SMR", edict, "Cancel");
//   // "6i", or nothing for "Cancel" or the close control
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clients/store.h"

namespace velmora::clients {

inline constexpr std::string_view kLayoutDialogTitle = "Choose layout";
inline constexpr std::string_view kLayoutDialogMessage = "Select layout";
inline constexpr std::string_view kLayoutDialogGeometry = "+50+50";

// Shows "Choose layout" over `root` at "+50+50" with a button for each
// layout of the current catalogue installed for class `pcode` (in list
// order, Lucida Console 12), then `canx` when given, and returns the code
// of the button pressed. With no layout installed it returns the first
// entry's code without showing anything. Nothing for `canx` or the close
// control. The dialog is destroyed before it returns. Throws clients::Error
// when `edict` has no PROGRAMPATH, tk::Error when Tk fails or `canx`
// repeats a layout button's text.
std::optional<std::string> GetLayoutSelection(const std::string& root, std::string_view pcode,
                                              const Edict& edict,
                                              const std::optional<std::string>& canx = std::nullopt);

}  // namespace velmora::clients
