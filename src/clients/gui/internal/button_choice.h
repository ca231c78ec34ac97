// The dialog that both the layout choice and the protocol-class choice
// show: a message over a row or column of buttons, placed at a fixed
// geometry over the root window, answered by the button pressed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tk/button_box.h"

namespace velmora::clients::internal {

struct ButtonChoice {
  std::string root;  // the root window: the dialog's parent, transient to it
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // names, shown as they stand
  tk::Orientation orientation = tk::Orientation::kHorizontal;
  std::string font{};       // Tk font description of the buttons; Tk's when empty
  bool anchor_west = false;  // button texts start at the left edge (columns line up)
  std::string geometry;     // "+X+Y"
};

// Shows the dialog modally, destroys it, and returns the position in
// `buttons` of the button pressed; nothing for the close control. Throws
// tk::Error when Tk fails or a button name repeats.
std::optional<size_t> ChooseButton(const ButtonChoice& choice);

}  // namespace velmora::clients::internal
