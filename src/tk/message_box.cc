#include "tk/message_box.h"

#include "tk/interp.h"
#include "tk/widget.h"

namespace velmora::tk {
namespace {

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return "error";
    case MessageIcon::kQuestion: return "question";
    case MessageIcon::kWarning: return "warning";
    case MessageIcon::kInfo: break;
  }
  return "info";
}

const char* TypeName(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return "okcancel";
    case MessageButtons::kYesNo: return "yesno";
    case MessageButtons::kYesNoCancel: return "yesnocancel";
    case MessageButtons::kRetryCancel: return "retrycancel";
    case MessageButtons::kAbortRetryIgnore: return "abortretryignore";
    case MessageButtons::kOk: break;
  }
  return "ok";
}

// Tk builds the box anew each time under a fixed name; a binding on that
// name (kept by Tk while no such window exists) announces it once mapped.
void AnnounceWhenMapped(const std::string& window) {
  static std::string announcer;
  Interp& tcl = Interp::Get();
  if (announcer.empty()) {
    announcer = tcl.CreateFunction("messagebox_ready", [](const Interp::Args& args) {
      if (args.size() == 2 && args[0] == args[1]) AnnounceModal(args[0]);
      return std::string();
    });
  }
  std::string script = tcl.Call({"list", announcer, "%W", window});
  tcl.Call({"bind", window, "<Map>", script});
}

}  // namespace

std::string MessageBoxWindow(const std::string& parent) {
  return parent == "." ? ".__tk__messagebox" : parent + ".__tk__messagebox";
}

std::string MessageBox(const MessageBoxOptions& options) {
  Interp& tcl = Interp::Get();
  AnnounceWhenMapped(MessageBoxWindow(options.parent));
  Words call = {"tk_messageBox", "-title",  options.title,           "-message", options.message,
                "-icon",         IconName(options.icon), "-type",  TypeName(options.buttons),
                "-parent",       options.parent};
  if (!options.detail.empty()) {
    call.emplace_back("-detail");
    call.emplace_back(options.detail);
  }
  if (!options.default_button.empty()) {
    call.emplace_back("-default");
    call.emplace_back(options.default_button);
  }
  return tcl.Call(call);
}

}  // namespace velmora::tk
