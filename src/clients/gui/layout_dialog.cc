#include "clients/gui/layout_dialog.h"

#include "clients/gui/internal/button_choice.h"
#include "clients/layouts.h"
#include "tk/font.h"

namespace velmora::clients {

namespace {

constexpr std::string_view kButtonFamily = "Lucida Console";
constexpr int kButtonSize = 12;

}  // namespace

std::optional<std::string> GetLayoutSelection(const std::string& root, std::string_view pcode,
                                              const Edict& edict,
                                              const std::optional<std::string>& canx) {
  // The installed layouts; none: the first layout, without asking.
  std::vector<LayoutButton> installed = InstalledLayoutButtons(edict, pcode);
  if (installed.empty()) return GetLayoutCode(0);
  std::vector<std::string> buttons;
  buttons.reserve(installed.size() + 1);
  for (const LayoutButton& b : installed) buttons.push_back(b.text);
  if (canx) buttons.push_back(*canx);
  std::optional<size_t> pressed =
      internal::ChooseButton({.root = root,
                              .title = std::string(kLayoutDialogTitle),
                              .message = std::string(kLayoutDialogMessage),
                              .buttons = buttons,
                              .orientation = tk::Orientation::kVertical,
                              .font = tk::FontDescription(kButtonFamily, kButtonSize),
                              .anchor_west = true,
                              .geometry = std::string(kLayoutDialogGeometry)});
  // The cancel button (after the layouts) or the close control: nothing.
  // A layout's button stands for its own entry, whatever its code holds.
  if (!pressed || *pressed >= installed.size()) return std::nullopt;
  return installed[*pressed].code;
}

}  // namespace velmora::clients
