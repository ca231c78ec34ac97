/*
 * Sends configuration error texts to a Tk message box while a root window exists, and to stderr
 * otherwise.
 */
#include "prefs/gui/config_error_box.h"

#include "tk/interp.h"
#include "tk/message_box.h"

namespace velmora::prefs {

void ShowConfigurationErrorBox(const std::string& title, const std::string& text) {
  // Started() is tested first, so Get() is reached only once Tk runs.
  if (!tk::Interp::Started() || !tk::Interp::Get().WindowExists(".")) {
    PrintConfigurationError(title, text);
    return;
  }
  tk::MessageBox({.title = title,
                  .message = text,
                  .icon = tk::MessageIcon::kError,
                  .buttons = tk::MessageButtons::kOk});
}

ErrorMessageShower UseConfigurationErrorBox() {
  return SetConfigurationErrorShower(ShowConfigurationErrorBox);
}

}  // namespace velmora::prefs
