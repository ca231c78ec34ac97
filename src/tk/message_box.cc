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

// Tk builds the box anew each time (class Dialog) under a fixed name. Once
// it is mapped, take the grab that Tk's own attempt made too early on X11
// (before the box was viewable), and announce the box.
void AnnounceWhenMapped() {
  static bool bound = false;
  if (bound) return;
  Bind("Dialog", "<Map>", [](const Interp::Args& f) {
    const std::string& w = f.at(0);
    constexpr std::string_view kName = ".__tk__messagebox";
    if (w.size() < kName.size() || w.compare(w.size() - kName.size(), kName.size(), kName) != 0) return;
    Interp& tcl = Interp::Get();
    tcl.Call({"update", "idletasks"});  // its buttons are mapped at idle time
    if (tcl.Call({"winfo", "viewable", w}) == "1") {
      tcl.Call({"grab", "set", w});
      // The focus Tk gave its default button, forced: with no window
      // manager to hand it over, Return and Escape would go elsewhere.
      const std::string focus = tcl.Call({"focus", "-lastfor", w});
      tcl.Call({"focus", "-force", focus.empty() ? w : focus});
    }
    AnnounceModal(w);
  }, {"%W"}, true);
  bound = true;
}

}  // namespace

std::string MessageBoxWindow(const std::string& parent) {
  return parent == "." ? ".__tk__messagebox" : parent + ".__tk__messagebox";
}

std::string MessageBox(const MessageBoxOptions& options) {
  Interp& tcl = Interp::Get();
  AnnounceWhenMapped();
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
