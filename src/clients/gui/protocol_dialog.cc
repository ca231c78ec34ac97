#include "clients/gui/protocol_dialog.h"

#include "clients/gui/internal/button_choice.h"
#include "clients/protocol_classes.h"

namespace velmora::clients {

std::optional<std::string> SelectProtocol(const std::string& root, const std::string& text,
                                          const std::optional<std::string>& canx) {
  std::vector<std::string> buttons(kClassNames.begin(), kClassNames.end());
  if (canx) buttons.push_back(*canx);
  std::optional<size_t> pressed = internal::ChooseButton({.root = root,
                                                          .title = std::string(kProtocolDialogTitle),
                                                          .message = text,
                                                          .buttons = buttons,
                                                          .geometry = std::string(kProtocolDialogGeometry)});
  // The cancel button (after the names) or the close control: nothing.
  if (!pressed || *pressed >= kClassCodes.size()) return std::nullopt;
  return std::string(kClassCodes[*pressed]);
}

}  // namespace velmora::clients
