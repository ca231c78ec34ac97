/*
 * Packs a bare check button into the content area of its LabelledWidget base and installs no
 * variable or command, leaving both to the creator.
 */
#include "prefeditor/option_toggle.h"

namespace velmora::prefeditor {

OptionToggle::OptionToggle(std::string_view parent, std::string_view label_text, tk::LabelOptions label)
    : tk::LabelledWidget(parent, label_text, std::move(label)) {
  tk::Interp& tcl = tk::Interp::Get();
  checkbutton_ = interior() + ".checkbutton";
  tcl.Call({"checkbutton", checkbutton_, "-onvalue", 1, "-offvalue", 0});
  tcl.Call({"pack", checkbutton_, "-side", "top", "-fill", "x", "-expand", 0});
}

}  // namespace velmora::prefeditor
