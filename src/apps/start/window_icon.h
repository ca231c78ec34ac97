// The suite's icon as PNG images built into the GUI programs, for the
// title bar of each window (tk::SetWindowIcon). The pictures are
// packaging/icon/velmora-SIZE.png, drawn by packaging/icon/draw.sh.
#pragma once

#include <string_view>
#include <vector>

namespace velmora::apps {

// The PNG file of each size built in, smallest first (16 to 64 px).
const std::vector<std::string_view>& WindowIconPngs();

}  // namespace velmora::apps
