// Scrolled widgets: a frame, a list box and a text area with scroll bars
// that show when needed (or always, or never).
//
//   ScrolledFrame area(dlg.interior());
//   ... grid the content into area.interior() ...
//   ScrolledListBox list(parent, {.font = FontDescription("Lucida Console", 11),
//                                 .width = 80, .on_double_click = [&] { ... }});
//   list.SetItems(lines);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/widget.h"

namespace velmora::tk {

enum class ScrollMode {
  kDynamic,  // a scroll bar shows only while the content does not fit
  kStatic,   // always shown
  kNone,     // never shown
};

struct ScrolledFrameOptions {
  ScrollMode horizontal = ScrollMode::kDynamic;
  ScrollMode vertical = ScrollMode::kDynamic;
  // Largest size the area asks for, in pixels; the content's own size when
  // smaller. 0: the screen's size less 100 pixels.
  int max_width = 0;
  int max_height = 0;
};

// A frame whose content (interior()) scrolls inside a clipping canvas. The
// area asks for the content's size up to the maximum, so a small content
// shows whole without scroll bars.
class ScrolledFrame {
 public:
  ScrolledFrame(std::string_view parent, ScrolledFrameOptions options = {});
  ScrolledFrame(const ScrolledFrame&) = delete;
  ScrolledFrame& operator=(const ScrolledFrame&) = delete;

  // The outer frame, to pack or grid.
  const std::string& path() const { return window_.path(); }
  // The frame that holds the content.
  const std::string& interior() const { return interior_; }
  // Whether each scroll bar is shown now (after pending layout).
  bool HorizontalShown();
  bool VerticalShown();
  // Scrolls the least needed to show `widget` (a descendant of interior())
  // whole, e.g. the entry that just got the focus. Throws Error when the
  // widget does not exist.
  void See(const std::string& widget);

 private:
  void Relayout();
  ScrolledFrameOptions options_;
  OwnedWindow window_;
  std::string canvas_;
  std::string interior_;
  std::string hbar_;
  std::string vbar_;
  std::shared_ptr<ScrolledFrame*> self_;
};

// List box selection modes; kNever takes no selection at all.
enum class SelectMode { kBrowse, kSingle, kMultiple, kExtended, kNever };

struct ListBoxOptions {
  SelectMode select_mode = SelectMode::kBrowse;
  std::string font{};     // Tk font description; Tk's default when empty
  int width = 20;       // in characters of the font
  int height = 10;      // in lines
  ScrollMode horizontal = ScrollMode::kDynamic;
  ScrollMode vertical = ScrollMode::kDynamic;
  // Called after a double click on a line (the line is selected by then).
  std::function<void()> on_double_click{};
};

// A list box that never exports its selection, with scroll bars.
class ScrolledListBox {
 public:
  ScrolledListBox(std::string_view parent, ListBoxOptions options = {});
  ScrolledListBox(const ScrolledListBox&) = delete;
  ScrolledListBox& operator=(const ScrolledListBox&) = delete;

  const std::string& path() const { return window_.path(); }
  // The Tk listbox itself.
  const std::string& listbox() const { return listbox_; }
  // Replaces all lines (shown as Tk text; any bytes are accepted).
  void SetItems(const std::vector<std::string>& items);
  std::vector<std::string> Items();
  int Size();
  // Indices of the selected lines, ascending.
  std::vector<int> Selection();
  std::vector<std::string> SelectedItems();
  // Selects line `index` alone (and makes it the active line); nothing in
  // kNever mode. Throws Error when out of range.
  void Select(int index);
  void ClearSelection();
  // Scrolls so that line `index` is visible.
  void See(int index);
  // Scrolls so that line `index` is the first line shown.
  void ScrollToTop(int index);
  // Index of the first line shown.
  int FirstVisible();

 private:
  ListBoxOptions options_;
  OwnedWindow window_;
  std::string listbox_;
  std::shared_ptr<ScrolledListBox*> self_;
};

struct TextOptions {
  std::string font{};
  int width = 80;   // characters
  int height = 24;  // lines
  std::string wrap = "none";  // "none", "char" or "word"
  bool read_only = false;
  ScrollMode horizontal = ScrollMode::kDynamic;
  ScrollMode vertical = ScrollMode::kDynamic;
};

// A text area with scroll bars.
class ScrolledText {
 public:
  ScrolledText(std::string_view parent, TextOptions options = {});
  ScrolledText(const ScrolledText&) = delete;
  ScrolledText& operator=(const ScrolledText&) = delete;

  const std::string& path() const { return window_.path(); }
  // The Tk text widget itself.
  const std::string& text_widget() const { return text_; }
  // The whole text (without Tk's final newline).
  std::string Text();
  // Replaces / appends text (read-only areas too).
  void SetText(std::string_view text);
  void Append(std::string_view text);

 private:
  TextOptions options_;
  OwnedWindow window_;
  std::string text_;
};

}  // namespace velmora::tk
