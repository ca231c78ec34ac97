// OptionMenu: a button showing the chosen one of a list of entries; pressing
// it drops a menu of the entries (a ttk::menubutton with a menu). Choosing
// an entry shows it and calls the command with its text.
//
//   OptionMenu level(parent, {.items = {"low", "mid", "high"},
//                             .command = [&](const std::string& entry) { ... }});
//   level.Invoke(2);       // as if "high" were chosen: shown, command called
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/self_handle.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace velmora::tk {

struct OptionMenuOptions {
  std::vector<std::string> items{};
  // Called with the chosen entry's text after every choice (menu or Invoke).
  std::function<void(const std::string& entry)> command{};
};

class OptionMenu {
 public:
  // Shows the first entry (none when there are no entries); no command call.
  OptionMenu(std::string_view parent, OptionMenuOptions options = {});
  OptionMenu(const OptionMenu&) = delete;
  OptionMenu& operator=(const OptionMenu&) = delete;

  // The menu button, to pack or grid.
  const std::string& path() const { return window_.path(); }
  // The drop-down Tk menu.
  const std::string& menu() const { return menu_; }
  const std::vector<std::string>& items() const { return options_.items; }
  // Replaces the entries and shows the first one; no command call.
  void SetItems(std::vector<std::string> items);
  // The entry shown now ("" with no entries).
  std::string Selected() const;
  // Shows entry `index` without calling the command. Throws Error when out of range.
  void Select(int index);
  // Chooses entry `index` as the menu does: shown, then the command called.
  // Throws Error when out of range.
  void Invoke(int index);
  // Position of the first entry equal to `text`; -1 when none.
  int IndexOf(std::string_view text) const;

 private:
  void Fill();
  OptionMenuOptions options_;
  OwnedWindow window_;
  std::string menu_;
  TextVariable shown_;
  std::string choose_command_;
  SelfHandle<OptionMenu> self_{this};
};

}  // namespace velmora::tk
