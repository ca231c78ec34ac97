/*
 * Turns PNG bytes into Tk photo images and installs them together as the default icon.
 */
#include "tk/window_icon.h"

#include <string>

#include "tk/interp.h"

namespace velmora::tk {

void SetWindowIcon(const std::vector<std::string_view>& pngs) {
  Interp& tcl = Interp::Get();
  Words iconphoto = {"wm", "iconphoto", ".", "-default"};
  for (std::string_view png : pngs) {
    // image create returns the name it made.
    iconphoto.push_back(tcl.Call({"image", "create", "photo", "-format", "png", "-data", Word::Bytes(png)}));
  }
  // With no images there is no name to pass to wm iconphoto.
  if (pngs.empty()) return;
  tcl.Call(iconphoto);
}

}  // namespace velmora::tk
