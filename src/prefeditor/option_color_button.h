// OptionColorButton: a labelled colour swatch and a button that opens the
// colour chooser (tk/color_chooser.h). The widget's value is a colour text
// kept in its own variable; every write of it shows the value as the
// button's text and the swatch's colour, and copies it into `variable`.
// Later writes that others make to `variable` are not followed.
//
//   TextVariable color("#ff0000");
//   OptionColorButton row(inner, {.variable = &color, .label = "Pen"});
//   row.set("#00ff00");                     // button, swatch and `color` follow
//
// In hex mode a chosen colour becomes "0x" and two lower-case hexadecimal
// digits each for red, green and blue ("0xff8000"); such a value is shown
// on the swatch, and starts the chooser, as the colour it stands for. A
// value that is no colour (in either mode) leaves the swatch at its default
// background; the button still shows the text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tk/labelled.h"
#include "tk/self_handle.h"
#include "tk/variable.h"

namespace velmora::prefeditor {

struct OptionColorButtonOptions {
  // Receives every value of the widget; none when null. Must outlive the widget.
  tk::Variable* variable = nullptr;
  // Called with no arguments after every use of the colour chooser, a
  // cancelled one included.
  std::function<void()> command{};
  // Hex mode (the preference type "hexcolor"); plain colour texts otherwise.
  bool hex = false;
  std::string label{};
  tk::LabelOptions label_options{};
};

class OptionColorButton : public tk::LabelledWidget {
 public:
  // Builds the swatch and the button and takes the current text of
  // `variable`, when given, as the value. Throws tk::Error when Tk fails.
  OptionColorButton(std::string_view parent, OptionColorButtonOptions options = {});
  OptionColorButton(const OptionColorButton&) = delete;
  OptionColorButton& operator=(const OptionColorButton&) = delete;

  // The value.
  std::string get() const { return internal_variable_.Get(); }
  // Makes `newVal` the value: button text, swatch and `variable` follow.
  void set(std::string_view newVal) { internal_variable_.Set(newVal); }
  // What a press of the button does: opens the colour chooser on the value,
  // takes a chosen colour as the value, then calls `command` either way.
  void Press();

  // Components: the swatch (a label of four blanks) and the button.
  const std::string& swatch() const { return swatch_; }
  const std::string& button() const { return button_; }
  const tk::TextVariable& internal_variable() const { return internal_variable_; }

 private:
  void Show();

  OptionColorButtonOptions options_;
  tk::TextVariable internal_variable_;
  std::optional<tk::Trace> follow_;  // engaged once the widgets exist
  std::string swatch_;
  std::string button_;
  std::string default_background_;
  tk::SelfHandle<OptionColorButton> self_{this};
};

// The colour a widget value stands for, as Tk knows it: the value itself in
// plain mode, "#rrggbb" for a hex-mode "0xrrggbb"; "" when it is no colour.
std::string DisplayColor(std::string_view value, bool hex);

// The hex-mode text of a colour: "0x" and two lower-case hexadecimal digits
// each for red, green and blue (0..255).
std::string HexColorText(int red, int green, int blue);

}  // namespace velmora::prefeditor
