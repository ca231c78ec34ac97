/*
 * Shows a colour text on a button and a swatch, with the widget's own variable as the single
 * source. A write to that variable fires a trace into Show(), which updates both widgets and then
 * copies the text to the caller's variable. Press() feeds the chooser's result back through the
 * same route.
 */
#include "prefeditor/option_color_button.h"

#include <cctype>
#include <cstdio>

#include "tk/color_chooser.h"

namespace velmora::prefeditor {
namespace {

bool IsHexDigits(std::string_view s) {
  // The cast matters: isxdigit is undefined for negative values, which a plain char can hold.
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string DisplayColor(std::string_view value, bool hex) {
  std::string color(value);
  // "0x00ff00" becomes "#00ff00". Any other shape, such as "0x0f0" or a colour name, goes to Tk's
  // colour check unchanged.
  if (hex && value.size() == 8 && value.substr(0, 2) == "0x" && IsHexDigits(value.substr(2)))
    color = "#" + std::string(value.substr(2));
  return tk::IsKnownColor(color) ? color : "";
}

std::string HexColorText(int red, int green, int blue) {
  // The masks keep each part to two digits, so the text is eight characters and fits the buffer:
  // 18, 52, 255 gives "0x1234ff".
  char text[16];
  std::snprintf(text, sizeof text, "0x%02x%02x%02x", red & 0xff, green & 0xff, blue & 0xff);
  return text;
}

OptionColorButton::OptionColorButton(std::string_view parent, OptionColorButtonOptions options)
    : tk::LabelledWidget(parent, options.label, options.label_options),
      options_(std::move(options)) {
  tk::Interp& tcl = tk::Interp::Get();
  swatch_ = interior() + ".label";
  button_ = interior() + ".button";
  tcl.Call({"label", swatch_, "-text", "    ", "-relief", "raised"});
  // Read before any colour is applied, so that Show() can restore it for a value that is no
  // colour.
  default_background_ = tcl.Call({swatch_, "cget", "-background"});
  tcl.Call({"button", button_});
  tk::WeakSelf<OptionColorButton> self = self_.Weak();
  std::string press = tcl.CreateFunction(
      "press",
      [self](const tk::Interp::Args&) {
        if (OptionColorButton* alive = self.get()) alive->Press();
        return std::string();
      },
      button_);
  tcl.Call({button_, "configure", "-command", press});
  tcl.Call({"pack", swatch_, "-side", "left", "-fill", "x"});
  tcl.Call({"pack", button_, "-side", "left", "-fill", "x", "-expand", 1});
  follow_.emplace(internal_variable_.OnWrite([self] {
    if (OptionColorButton* alive = self.get()) alive->Show();
  }));
  // Comes after the trace is attached, because this write is what first fills in the button and
  // swatch through Show().
  if (options_.variable) set(options_.variable->GetText());
}

void OptionColorButton::Show() {
  tk::Interp& tcl = tk::Interp::Get();
  std::string value = get();
  tcl.Call({button_, "configure", "-text", value});
  std::string color = DisplayColor(value, options_.hex);
  tcl.Call({swatch_, "configure", "-background", color.empty() ? default_background_ : color});
  if (options_.variable) options_.variable->SetText(value);
}

void OptionColorButton::Press() {
  std::optional<tk::ChosenColor> chosen =
      tk::ChooseColor({.parent = button_, .initial = DisplayColor(get(), options_.hex)});
  // The value is set before the command runs, so the command already finds the new text in the
  // caller's variable.
  if (chosen) set(options_.hex ? HexColorText(chosen->red, chosen->green, chosen->blue) : chosen->text);
  if (options_.command) options_.command();
}

}  // namespace velmora::prefeditor
