// OptionFontButton: a labelled flat button that shows a text style and
// opens a TagAttributeChooserDialog to change it. The style lives in a text
// variable as a font literal (prefs/font_literal.h): a font spec
// ('Courier', 10, 'bold') or a pair of a font spec and tag options
// (('Courier', 10), {'foreground': 'red'}); the button writes the pair.
//
//   TextVariable style("(('helvetica', 12, 'bold'), {'foreground': 'red'})");
//   OptionFontButton row(inner, {.variable = &style, .label = "Heading"});
//   row.command();      // runs the dialog; OK writes the new literal into `style`
//
// A variable whose text is not a font literal, or not a font spec, leaves
// the button and the dialog as they were and writes one line to stderr.
// Parts of a literal that Tk cannot show (an unknown colour or relief, a
// word that is no style, a size beyond any screen) are left out of the
// button's look; the dialog still receives them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "prefeditor/tag_attribute_chooser_dialog.h"
#include "tk/labelled.h"
#include "tk/self_handle.h"
#include "tk/variable.h"

namespace velmora::prefeditor {

struct OptionFontButtonOptions {
  // The font literal of the value; the widget's own variable when null.
  // Must outlive the widget.
  tk::Variable* variable = nullptr;
  // The button's text.
  std::string title = "Click to set";
  std::string label{};
  tk::LabelOptions label_options{};
};

class OptionFontButton : public tk::LabelledWidget {
 public:
  // Builds the button, follows the variable's writes and takes its current
  // text (variable_trace). The hidden dialog is built when first needed (the
  // first press, or dlg()), with every setting the variable gave it before:
  // a page of many font rows makes no window per row. Throws tk::Error when
  // Tk fails.
  OptionFontButton(std::string_view parent, OptionFontButtonOptions options = {});
  OptionFontButton(const OptionFontButton&) = delete;
  OptionFontButton& operator=(const OptionFontButton&) = delete;

  // Brings the button's look and the dialog's settings in line with the
  // variable; runs after every write of it.
  void variable_trace();
  // Runs the dialog; OK writes the font literal of its value into the variable.
  void command();

  // Components.
  const std::string& button() const { return button_; }
  // The dialog, built when this is its first use.
  TagAttributeChooserDialog& dlg();
  tk::Variable& variable() { return *variable_; }

 private:
  OptionFontButtonOptions options_;
  std::unique_ptr<tk::TextVariable> own_variable_;
  tk::Variable* variable_ = nullptr;
  std::string button_;
  std::unique_ptr<TagAttributeChooserDialog> dlg_;  // null until first needed
  // Until then, the settings of every write, merged as configure() takes them.
  TagAttributeSettings pending_;
  std::optional<tk::Trace> follow_;  // engaged once the widgets exist
  tk::SelfHandle<OptionFontButton> self_{this};
};

}  // namespace velmora::prefeditor
