// The icon of every window of the program: Tk's feather replaced by the
// suite's own picture in title bars, task bars and window lists.
//
//   tk::SetWindowIcon(apps::WindowIconPngs());  // once, before the first window shows
#pragma once

#include <string_view>
#include <vector>

namespace velmora::tk {

// Makes the PNG images `pngs` (one picture in several sizes, smallest first)
// the default icon of the root window and of every toplevel made after it
// (wm iconphoto -default). Throws Error when an image cannot be decoded or
// Tk cannot start.
void SetWindowIcon(const std::vector<std::string_view>& pngs);

}  // namespace velmora::tk
