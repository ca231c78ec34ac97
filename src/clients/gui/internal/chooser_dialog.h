// The list dialog that both client choosers show: a title, "OK" and
// "Cancel", the lines in an 80-character scrolled list in the fixed font,
// double click as "OK", placed at "=<maxw>x<maxh - 90>+0+25", transient to
// the root window and frozen there. The list has the keyboard: a typed
// letter or digit selects the next line whose code name starts with it,
// Return on a selected line acts as "OK"; an empty list shows a hint.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clients/store.h"

namespace velmora::clients::internal {

inline constexpr int kListWidthChars = 80;
inline constexpr int kListHeightLines = 20;

struct ChooserSpec {
  std::string root;   // the root window (its maxw and maxh size the dialog)
  std::string title;
  std::vector<std::string> lines;
  std::string font;   // a Tk font description
  std::optional<int> preselect;  // line selected (and shown) at the start
  // The code name of each line (for typing a first letter); may be empty.
  std::vector<std::string> names{};
  // Shown in the list's place when there are no lines.
  std::string empty_hint{};
  // Called once the dialog is shown, before it takes the keyboard: the
  // busy window of the scan behind the list closes then.
  std::function<void()> on_shown{};
};

// The Tk font description of edict's FIXFONT: a (family, size, styles...)
// tuple or list, or a Tcl font text; the family mapped to an installed font.
// Lucida Console 11 when `edict` has none or it has another shape.
std::string FixedFont(const Edict& edict);

// The dialog's geometry for the root window's size values ("=800x510+0+25"
// for 800 by 600; those two when the root window carries none).
std::string ChooserGeometry();

// Shows the dialog modally. Returns the index of the line selected when "OK"
// was pressed or a line double-clicked; nothing for "Cancel", the close
// control, or "OK" with no line selected. Throws tk::Error when Tk fails.
// The lines are handed on to Tk, not kept.
std::optional<int> ChooseLine(ChooserSpec spec);

}  // namespace velmora::clients::internal
