/*
 * Ties a ttk::combobox to a global Tcl variable, either the caller's or one the box creates and
 * owns. SetText writes that variable and Text asks the widget; the -textvariable link keeps the
 * two in step.
 */
#include "tk/combo_box.h"

namespace velmora::tk {

ComboBox::ComboBox(std::string_view parent, ComboBoxOptions options) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "combo"));
  if (options.variable.empty()) own_variable_ = std::make_unique<TextVariable>();
  variable_ = own_variable_ ? own_variable_->name() : options.variable;
  tcl.Call({"ttk::combobox", path(), "-textvariable", variable_, "-width", options.width, "-values",
            Word::List(options.values), "-state", options.editable ? "normal" : "readonly"});
}

std::string ComboBox::Text() const { return Interp::Get().Call({path(), "get"}); }

// The leading "::" reaches the global variable the widget is linked to.
void ComboBox::SetText(std::string_view text) { Interp::Get().Call({"set", "::" + variable_, text}); }

std::vector<std::string> ComboBox::Values() const {
  return Interp::Get().CallList({path(), "cget", "-values"});
}

void ComboBox::SetValues(const std::vector<std::string>& values) {
  Interp::Get().Call({path(), "configure", "-values", Word::List(values)});
}

}  // namespace velmora::tk
