// Scrolled widgets: a frame, a list box, a text area and a canvas with
// scroll bars that show when needed (or always, or never), and the scroll
// bars themselves for any widget that scrolls.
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

#include "tk/self_handle.h"
#include "tk/widget.h"

namespace velmora::tk {

enum class ScrollMode {
  kDynamic,  // a scroll bar shows only while the content does not fit
  kStatic,   // always shown
  kNone,     // never shown
};

struct ScrollBarsOptions {
  ScrollMode horizontal = ScrollMode::kDynamic;
  ScrollMode vertical = ScrollMode::kDynamic;
  // Widgets gridded left of the scrolled one, in this order, that scroll
  // with it up and down but never sideways (a column of row labels).
  std::vector<std::string> vertical_followers{};
  // A dynamic bar follows the view only once the scrolled widget is mapped:
  // before, a widget without its size yet reports any content as out of
  // view, and the bar stays as it is (hidden, or as its user set it); at the
  // mapping it takes the view the widget has then.
  bool once_mapped = false;
};

// The two scroll bars of a widget that scrolls (anything with xview, yview
// and the scroll commands): `frame`.hbar below it and `frame`.vbar beside
// it, in `frame`'s grid, each shown by its mode. The widget's row and
// column take the frame's spare room. The bars live on in Tk: the object
// only names them, and may go first.
//
//   tcl.Call({"frame", frame});
//   tcl.Call({"canvas", frame + ".c"});
//   ScrollBars bars(frame, frame + ".c", {.vertical = ScrollMode::kStatic});
class ScrollBars {
 public:
  // Grids the followers in row 0 from column 0, `widget` after them, the
  // bars beside and below it, and sets the widget's scroll commands. Both
  // `widget` and the followers are children of `frame`. Throws Error when
  // Tk fails.
  ScrollBars(const std::string& frame, const std::string& widget, ScrollBarsOptions options = {});
  ScrollBars(const ScrollBars&) = delete;
  ScrollBars& operator=(const ScrollBars&) = delete;

  const std::string& horizontal_bar() const { return hbar_; }
  const std::string& vertical_bar() const { return vbar_; }
  // Whether each bar is shown now (after pending layout).
  bool HorizontalShown();
  bool VerticalShown();
  // Moves the view so that it starts at `fraction` of the content, sideways
  // (the widget alone) or up and down (the followers too).
  void MoveHorizontally(double fraction);
  void MoveVertically(double fraction);

 private:
  std::string widget_;
  std::vector<std::string> followers_;
  std::string hbar_;
  std::string vbar_;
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
  std::unique_ptr<ScrollBars> bars_;
  SelfHandle<ScrolledFrame> self_{this};
};

struct ScrolledCanvasOptions {
  ScrollMode horizontal = ScrollMode::kDynamic;
  ScrollMode vertical = ScrollMode::kDynamic;
  // A second, narrow canvas at the left for row labels, which scrolls with
  // the main one up and down only, so that a wide content keeps its labels
  // in view.
  bool row_labels = false;
  // The bars wait until the canvas is mapped (ScrollBarsOptions::once_mapped).
  bool bars_once_mapped = false;
};

// A canvas, and optionally a row-label canvas at its left, with scroll bars.
// Its items (windows, texts...) are placed by its user; the scrolled area
// is set by SetContentSize.
//
//   ScrolledCanvas body(parent, {.row_labels = true});
//   ... create items in body.canvas() and body.row_labels() ...
//   body.SetContentSize({.width = w, .height = h, .max_width = 800, .max_height = 600,
//                        .row_label_width = 60});
class ScrolledCanvas {
 public:
  ScrolledCanvas(std::string_view parent, ScrolledCanvasOptions options = {});
  ScrolledCanvas(const ScrolledCanvas&) = delete;
  ScrolledCanvas& operator=(const ScrolledCanvas&) = delete;

  // The outer frame, to pack or grid.
  const std::string& path() const { return window_.path(); }
  const std::string& canvas() const { return canvas_; }
  // The row-label canvas; empty without one.
  const std::string& row_labels() const { return labels_; }

  struct ContentSize {
    int width = 0;   // the scrolled area, in pixels from the origin
    int height = 0;
    int max_width = 0;   // the most the canvas asks for
    int max_height = 0;
    int row_label_width = 0;  // the row-label canvas's whole width
  };
  // Sets the scrolled area and asks for its size, up to the maximum; the
  // row-label canvas asks for its width and the same height. Bars that wait
  // for the mapping show at once, before it, where the content is larger
  // than the maximum.
  void SetContentSize(const ContentSize& size);
  // Scrolls so that the item `item` of canvas() shows: centred in each
  // direction in which it was not wholly in view. Nothing when there is no
  // such item or no scrolled area.
  void CentreOn(const std::string& item);
  // Whether each bar is shown now (after pending layout).
  bool HorizontalShown() { return bars_->HorizontalShown(); }
  bool VerticalShown() { return bars_->VerticalShown(); }

 private:
  ScrolledCanvasOptions options_;
  OwnedWindow window_;
  std::string canvas_;
  std::string labels_;
  std::unique_ptr<ScrollBars> bars_;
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
  // As SetItems, each text given up once Tk holds it: a long list is not
  // held twice.
  void SetItems(std::vector<std::string>&& items);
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
  SelfHandle<ScrolledListBox> self_{this};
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
