// Tk's standard colour chooser (tk_chooseColor) behind one replaceable
// function, so that tests can answer it without a real dialog.
//
//   std::optional<ChosenColor> c = ChooseColor({.parent = button, .initial = "#ff0000"});
//   if (c) use(c->text, c->red, c->green, c->blue);
//
//   ScopedColorChooser fake([](const ColorRequest&) { return ChosenColor{...}; });
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora::tk {

struct ColorRequest {
  std::string parent = ".";
  // The colour the dialog starts from; Tk's default when empty. A text Tk
  // does not know as a colour is not passed on (the dialog starts from its
  // default instead of failing).
  std::string initial{};
  std::string title{};  // Tk's default title when empty
};

struct ChosenColor {
  int red = 0;    // 0..255
  int green = 0;
  int blue = 0;
  std::string text{};  // as Tk gives it: "#" and six hexadecimal digits
  bool operator==(const ChosenColor&) const = default;
};

using ColorChooser = std::function<std::optional<ChosenColor>(const ColorRequest&)>;

// Runs the current chooser (Tk's dialog unless replaced): the chosen colour,
// or nothing when the user cancelled. Throws Error when Tk fails.
std::optional<ChosenColor> ChooseColor(const ColorRequest& request);

// Tk's own dialog, whatever chooser is installed.
std::optional<ChosenColor> TkChooseColor(const ColorRequest& request);

// Installs `chooser` (empty: Tk's dialog again) and returns the one before.
ColorChooser SetColorChooser(ColorChooser chooser);

// Installs a chooser for the lifetime of this object, then puts back the
// one that was there.
class ScopedColorChooser {
 public:
  explicit ScopedColorChooser(ColorChooser chooser) : previous_(SetColorChooser(std::move(chooser))) {}
  ScopedColorChooser(const ScopedColorChooser&) = delete;
  ScopedColorChooser& operator=(const ScopedColorChooser&) = delete;
  ~ScopedColorChooser() { SetColorChooser(std::move(previous_)); }

 private:
  ColorChooser previous_;
};

// True when Tk knows `text` as a colour ("red", "#f00", "#ff0000"...).
bool IsKnownColor(const std::string& text);

// The components of a colour Tk knows, 0..255 each; nothing otherwise.
std::optional<ChosenColor> ColorComponents(const std::string& text);

}  // namespace velmora::tk
