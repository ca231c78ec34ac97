// ButtonBox: a row or column of named buttons, optionally with one default
// button (drawn with the default ring; Return in the owning dialog presses
// it), made as wide as the widest on request, with an optional label below.
//
//   ButtonBox box(parent, {.label_below = "Values are only saved if ..."});
//   box.Add("STORE settings", [&] { Save(); });
//   box.AlignButtons();
//   tcl.Call({"pack", box.path(), "-side", "bottom", "-fill", "x"});
//
// The button's name is its text and how callers refer to it; any text works
// (`Save {all} [now] $x` included).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/widget.h"

namespace velmora::tk {

enum class Orientation { kHorizontal, kVertical };

struct ButtonBoxOptions {
  Orientation orientation = Orientation::kHorizontal;
  // Text of a label under the buttons; none when empty.
  std::string label_below{};
  // Tk font description for the buttons (FontDescription()); Tk's default when empty.
  std::string button_font{};
  int padx = 8;  // space between and around the buttons, in pixels
  int pady = 8;
};

class ButtonBox {
 public:
  // Creates the box's frame as a new child of `parent` (not yet packed).
  ButtonBox(std::string_view parent, ButtonBoxOptions options = {});
  ButtonBox(const ButtonBox&) = delete;
  ButtonBox& operator=(const ButtonBox&) = delete;

  // The frame to pack or grid.
  const std::string& path() const { return window_.path(); }
  // Adds a button after the others; pressing it calls `on_press` (which may
  // be empty). Returns the button's window path. Throws Error when a button
  // of that name exists already.
  std::string Add(const std::string& name, std::function<void()> on_press);
  // The button names in order.
  std::vector<std::string> names() const;
  // The window path of the button `name`. Throws Error when there is none.
  std::string ButtonPath(const std::string& name) const;
  // The name of the button whose window path is `path`; nothing when none.
  std::optional<std::string> NameOf(const std::string& path) const;
  // Makes `name` the default button, or none. Throws Error for an unknown name.
  void SetDefault(std::optional<std::string> name);
  const std::optional<std::string>& default_button() const { return default_; }
  // Presses the button as a click would (its command runs). Throws Error for
  // an unknown name; exceptions of the command propagate.
  void Invoke(const std::string& name);
  // Makes every button as wide as the widest.
  void AlignButtons();

 private:
  struct Entry {
    std::string name;
    std::string path;
  };
  const Entry* Find(const std::string& name) const;

  ButtonBoxOptions options_;
  OwnedWindow window_;
  std::string buttons_frame_;
  std::vector<Entry> buttons_;
  std::optional<std::string> default_;
};

}  // namespace velmora::tk
