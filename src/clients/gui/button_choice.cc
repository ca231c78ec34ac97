#include "clients/gui/internal/button_choice.h"

#include <algorithm>

#include "tk/standard_dialogs.h"
#include "tk/widget.h"

namespace velmora::clients::internal {

namespace {

constexpr int kColumnButtonPady = 1;  // pixels inside and around each button
constexpr int kColumnBottomMargin = 6;  // pixels under the last one

}  // namespace

std::optional<size_t> ChooseButton(const ButtonChoice& choice) {
  tk::Interp& tcl = tk::Interp::Get();
  const std::string root = choice.root;
  const bool windows = tcl.Call({"tk", "windowingsystem"}) == "win32";
  tk::MessageDialog dialog(
      {.dialog = {.title = choice.title,
                  .buttons = choice.buttons,
                  .button_orientation = choice.orientation,
                  .button_font = choice.font,
                  .placement = tk::Placement::AtGeometry(choice.geometry),
                  .parent = root},
       .text = choice.message});
  for (const std::string& name : choice.buttons) {
    const std::string button = dialog.buttons().ButtonPath(name);
    if (choice.anchor_west) tcl.Call({button, "configure", "-anchor", "w"});
    // A column packed closely: the twenty buttons of a full catalogue
    // stay on a 768-pixel screen.
    if (choice.orientation == tk::Orientation::kVertical) {
      tcl.Call({button, "configure", "-pady", windows ? 0 : kColumnButtonPady});
      tcl.Call({"grid", "configure", button, "-pady", windows ? 0 : kColumnButtonPady});
      // Tk's Windows button is as high as a Windows push button, its text
      // and three quarters of a line, and keeps a ring that only marks a
      // default button, which no button of the column is; without the ring
      // and the spacing the column is about as high as on X11.
      if (windows) tcl.Call({button, "configure", "-highlightthickness", 0});
    }
  }
  if (choice.orientation == tk::Orientation::kVertical)
    tcl.Call({"pack", "configure", dialog.buttons().path(), "-pady",
              tk::Word::List({"0", std::to_string(kColumnBottomMargin)})});
  tk::MakeTransient(dialog.window(), root);
  std::optional<std::string> pressed = dialog.Activate();
  if (!pressed) return std::nullopt;
  auto it = std::find(choice.buttons.begin(), choice.buttons.end(), *pressed);
  if (it == choice.buttons.end()) return std::nullopt;
  return static_cast<size_t>(it - choice.buttons.begin());
}

}  // namespace velmora::clients::internal
