// Tk's standard message box (tk_messageBox), e.g. the "Configuration Error"
// box of the typed preferences. Modal; raises kModalReady on its window
// once shown, so tests can answer it.
//
//   MessageBox({.title = "Configuration Error", .message = text,
//               .icon = MessageIcon::kError});
#pragma once

#include <string>

namespace velmora::tk {

enum class MessageIcon { kError, kInfo, kQuestion, kWarning };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel, kAbortRetryIgnore };

struct MessageBoxOptions {
  std::string title{};
  std::string message{};
  std::string detail{};  // smaller text under the message; none when empty
  MessageIcon icon = MessageIcon::kInfo;
  MessageButtons buttons = MessageButtons::kOk;
  std::string default_button{};  // "ok", "cancel", ...; Tk's choice when empty
  std::string parent = ".";
};

// Shows the box and waits for an answer. Returns the pressed button's
// symbolic name ("ok", "cancel", "yes", "no", "retry", "abort", "ignore");
// closing the box gives Tk's answer for that ("ok" or "cancel"). Throws
// Error when Tk fails.
std::string MessageBox(const MessageBoxOptions& options);

// The window path tk_messageBox uses for a box over `parent`.
std::string MessageBoxWindow(const std::string& parent = ".");

}  // namespace velmora::tk
