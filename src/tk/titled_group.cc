/*
 * Packs one expanding ttk::frame inside a padded ttk::labelframe, so callers can pack or grid
 * their content without touching the ring.
 */
#include "tk/titled_group.h"

namespace velmora::tk {

TitledGroup::TitledGroup(std::string_view parent, std::string_view title) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "group"));
  tcl.Call({"ttk::labelframe", path(), "-text", title, "-padding", 4});
  interior_ = path() + ".interior";
  tcl.Call({"ttk::frame", interior_});
  tcl.Call({"pack", interior_, "-fill", "both", "-expand", 1});
}

}  // namespace velmora::tk
