// TitledGroup: a frame with a ring and a title set in its top edge (a
// ttk::labelframe); the caller puts its content into interior().
//
//   TitledGroup options(parent, "Options");
//   tcl.Call({"checkbutton", options.interior() + ".bold", "-text", "Bold"});
#pragma once

#include <string>
#include <string_view>

#include "tk/widget.h"

namespace velmora::tk {

class TitledGroup {
 public:
  TitledGroup(std::string_view parent, std::string_view title);
  TitledGroup(const TitledGroup&) = delete;
  TitledGroup& operator=(const TitledGroup&) = delete;

  // The ring, to pack or grid.
  const std::string& path() const { return window_.path(); }
  // The frame inside the ring that holds the content.
  const std::string& interior() const { return interior_; }

 private:
  OwnedWindow window_;
  std::string interior_;
};

}  // namespace velmora::tk
