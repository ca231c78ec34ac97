// OptionToggle: a labelled check box for a boolean preference. The creator
// binds the check button (-variable, -anchor ...); switching it on writes 1
// into that variable, switching it off 0.
//
//   OptionToggle row(inner, comment);
//   tcl.Call({row.checkbutton(), "configure", "-variable", var.name(), "-anchor", "w"});
#pragma once

#include <string>
#include <string_view>

#include "tk/labelled.h"

namespace velmora::prefeditor {

class OptionToggle : public tk::LabelledWidget {
 public:
  // A check button without text at the top of the content area, filling it
  // horizontally. Throws tk::Error when Tk fails.
  OptionToggle(std::string_view parent, std::string_view label_text = "", tk::LabelOptions label = {});

  // The Tk check button (component `checkbutton`).
  const std::string& checkbutton() const { return checkbutton_; }

 private:
  std::string checkbutton_;
};

}  // namespace velmora::prefeditor
