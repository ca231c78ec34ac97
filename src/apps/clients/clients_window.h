// The window of velmora-clients, the desk where clients are registered: a
// column of buttons ("New client...", "Edit client...", ..., "Quit") over
// the installation's environment, and a line under them that says what the
// last action did (the new client's code name and compressed GUID, the
// protocol class or layout chosen).
//
// The buttons come from one table (label, action); an action runs after
// the button's event has returned, never inside it, and a failure it throws
// is shown in a message and the desk stays open.
//
//   ClientsWindow desk(".", edict);
//   desk.Run();                       // until "Quit" or the close control
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/store.h"

namespace velmora::tk {
class ButtonBox;
}

namespace velmora::apps {

inline constexpr std::string_view kClientsTitle = "Velmora clients";

class ClientsWindow;

// One button of the desk: its label and what it does.
struct DeskButton {
  std::string_view label;
  void (*action)(ClientsWindow& desk);
};

// The desk's buttons, top to bottom.
const std::vector<DeskButton>& DeskButtons();

class ClientsWindow {
 public:
  // Builds the desk's content in the window `root` (the program's "."; a
  // top-level in tests) and titles it. Throws tk::Error when Tk fails.
  ClientsWindow(std::string root, clients::Edict edict);
  ClientsWindow(const ClientsWindow&) = delete;
  ClientsWindow& operator=(const ClientsWindow&) = delete;
  ~ClientsWindow();

  // Handles events and runs the pressed buttons' actions until Quit() or
  // the window's close control. Rethrows tk::Error (the display failed).
  void Run();
  // Ends Run() once the current action returns.
  void Quit() { quit_ = true; }

  const std::string& root() const { return root_; }
  const clients::Edict& edict() const { return edict_; }
  // Replaces the line under the buttons.
  void SetStatus(const std::string& text);
  std::string Status() const;
  // Shows `text` in a modal message over the desk and returns once dismissed.
  void ShowMessage(const std::string& text) const;
  // The protocol class chosen on the desk ("SMR", "AT", "EXP"); nothing
  // until one is.
  const std::optional<std::string>& protocol_class() const { return protocol_class_; }
  void SetProtocolClass(std::string pcode) { protocol_class_ = std::move(pcode); }

 private:
  std::string root_;
  clients::Edict edict_;
  std::string frame_;
  std::unique_ptr<tk::ButtonBox> buttons_;
  std::string status_;
  std::optional<size_t> pressed_;  // the button whose action is due
  bool quit_ = false;
  std::optional<std::string> protocol_class_;
};

// The environment of the installation `progpath`, read as the settings
// editor reads it; an invalid directory setting is shown in a message over
// `root`. Nothing, after a message saying why, when the preferences cannot
// be read or give no settings.
std::optional<clients::Edict> ReadDeskEnvironment(const std::string& root,
                                                  std::string_view progpath);

}  // namespace velmora::apps
