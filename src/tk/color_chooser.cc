#include "tk/color_chooser.h"

#include <cstdio>

#include "tk/interp.h"

namespace velmora::tk {
namespace {

ColorChooser& Installed() {
  static ColorChooser chooser;
  return chooser;
}

}  // namespace

std::optional<ChosenColor> ColorComponents(const std::string& text) {
  if (text.empty()) return std::nullopt;
  Interp& tcl = Interp::Get();
  std::vector<int> rgb;
  try {
    rgb = tcl.CallIntList({"winfo", "rgb", ".", text});
  } catch (const Error&) {
    return std::nullopt;
  }
  if (rgb.size() != 3) return std::nullopt;
  ChosenColor c;
  c.red = rgb[0] / 257;
  c.green = rgb[1] / 257;
  c.blue = rgb[2] / 257;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.red, c.green, c.blue);
  c.text = hex;
  return c;
}

bool IsKnownColor(const std::string& text) { return ColorComponents(text).has_value(); }

std::optional<ChosenColor> TkChooseColor(const ColorRequest& request) {
  Interp& tcl = Interp::Get();
  Words words = {"tk_chooseColor", "-parent", request.parent};
  if (IsKnownColor(request.initial)) {
    words.emplace_back("-initialcolor");
    words.emplace_back(request.initial);
  }
  if (!request.title.empty()) {
    words.emplace_back("-title");
    words.emplace_back(request.title);
  }
  std::string chosen = tcl.Call(words);
  if (chosen.empty()) return std::nullopt;
  std::optional<ChosenColor> color = ColorComponents(chosen);
  if (!color) throw Error("the colour chooser returned an unknown colour: " + chosen);
  // Keeps the dialog's own text in place of the one ColorComponents formatted.
  color->text = chosen;
  return color;
}

std::optional<ChosenColor> ChooseColor(const ColorRequest& request) {
  ColorChooser chooser = Installed();  // a copy: the chooser may replace itself
  return chooser ? chooser(request) : TkChooseColor(request);
}

ColorChooser SetColorChooser(ColorChooser chooser) {
  // Moving from a std::function leaves its content unspecified, so the assignment below must
  // follow.
  ColorChooser previous = std::move(Installed());
  Installed() = std::move(chooser);
  return previous;
}

}  // namespace velmora::tk
