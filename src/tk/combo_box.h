// ComboBox: an entry bound to a variable with a drop-down list of entries
// (a ttk::combobox). Choosing from the list writes the entry's text into
// the variable, as typing does, so one write trace on the variable sees
// every change.
//
//   TextVariable relief("flat");
//   ComboBox box(parent, {.variable = relief.name(), .width = 10,
//                         .values = {"flat", "raised", "sunken"}});
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/variable.h"
#include "tk/widget.h"

namespace velmora::tk {

struct ComboBoxOptions {
  // Global Tcl variable (Variable::name()) of the entry; the box's own when empty.
  std::string variable{};
  int width = 20;  // entry width in characters
  std::vector<std::string> values{};
  bool editable = true;  // false: only the list can change the text
};

class ComboBox {
 public:
  ComboBox(std::string_view parent, ComboBoxOptions options = {});
  ComboBox(const ComboBox&) = delete;
  ComboBox& operator=(const ComboBox&) = delete;

  // The ttk::combobox, to pack or grid.
  const std::string& path() const { return window_.path(); }
  const std::string& variable() const { return variable_; }
  std::string Text() const;
  void SetText(std::string_view text);
  std::vector<std::string> Values() const;
  void SetValues(const std::vector<std::string>& values);

 private:
  OwnedWindow window_;
  std::unique_ptr<TextVariable> own_variable_;
  std::string variable_;
};

}  // namespace velmora::tk
