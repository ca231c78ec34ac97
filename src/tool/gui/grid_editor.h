// The last-settings grid: one column per trace of a layout, one row each for
// threshold, display scale and the low and high edge of the frequency band,
// with every cell checked on every change. OK puts the four lists back into
// the last-settings dictionary in the number text form; Cancel and the close
// control change nothing.
//
//   ConfigDict ls = ini::LoadConfig(path);
//   if (ConfigDict* edited = edit(".", ls, StageFormat(stages), path))
//     ini::WriteConfig(*edited);
//
// The body is a canvas that holds every heading and cell as an item of its
// own, with the row labels in a narrow canvas at its left that scrolls with
// it up and down only (a wide grid keeps its labels in view), and scroll
// bars that show only when the grid does not fit:
// a single frame holding the grid could not be wider than an X window may
// be (32767 pixels, about 330 traces), and a layout may have more.
//
// A decimal cell that holds a partial text (empty, a lone sign or point, an
// unfinished exponent) has no value: OK is then refused with the bell, and
// the cell gets the focus and a red ring until it changes, while one line
// under the grid names its row and trace and what it needs
// ("Low fr, trace 2: a number is not finished"). A refused key in a scale
// cell, or the focus in a scale cell whose value is not allowed, shows the
// allowed values on that line. A cell left shows the start of its text; a
// partial text is shown from its start too, clear of the insertion cursor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/config_dict.h"
#include "tk/dialog.h"
#include "tk/scrolled.h"
#include "tk/validated_entry.h"
#include "tool/setting_lists.h"

namespace velmora::tool {

// The decimal cells' rule (minimum 0): the real-number rule of
// common/validators.h with minimum 0, and an error for a complete number
// beyond the range of a double (such a value could not be written back as a
// number).
Validity DecimalRule(std::string_view text);

// What the line under the grid says after a cell of `kind` refused the key
// whose character is `key` (Tk's %A; empty for a key without one), e.g.
// "\",\" is not accepted; the decimal point is \".\"".
std::string RefusedKeyText(CellKind kind, std::string_view key);

// Width of a cell, in average characters.
inline constexpr int kCellWidth = 10;

class GridEditor {
 public:
  // Reads the four lists of `ls` and builds the hidden dialog over `root`,
  // titled `fname`: headings by `fmt`, labels, and cells holding the values
  // in their text forms, each classified at once (a value its rule refuses
  // stays, pink, and the bell rings). Throws ListError (before any window
  // exists) when the lists cannot be shown; tk::Error when Tk fails.
  GridEditor(std::string_view root, ConfigDict& ls, std::string_view fmt, std::string fname);
  GridEditor(const GridEditor&) = delete;
  GridEditor& operator=(const GridEditor&) = delete;
  ~GridEditor();

  // Shows the dialog modally (centred, a third of the free height above it)
  // and waits. Returns true after OK, with the four lists of the dictionary
  // replaced; false after Cancel or the close control, the dictionary
  // untouched. Rethrows a callback's exception.
  bool Run();

  // For tests and screenshots: the dialog, the cell of `row` (0 threshold,
  // 1 scale, 2 low, 3 high) and `column` (0 to n-1), the label widgets of
  // the headings and rows, whether each scroll bar shows (after pending
  // layout), and how often OK has been refused.
  tk::Dialog& dialog() { return *dialog_; }
  size_t columns() const { return lists_.columns(); }
  tk::ValidatedEntry& Cell(size_t row, size_t column);
  const std::string& HeadingLabel(size_t column) const { return heading_labels_.at(column); }
  const std::string& RowLabel(size_t row) const { return row_labels_.at(row); }
  bool HorizontalBarShown();
  bool VerticalBarShown();
  int refused_ok_count() const { return refused_ok_; }
  // The line under the grid: its widget, and its text while it shows ("" when hidden).
  const std::string& HintLabel() const { return hint_; }
  std::string HintText();

 private:
  void BuildBody();
  void BuildGrid(std::string_view fmt);
  void BindCells();
  void AddCell(size_t row, const std::string& text);
  void PlaceLabels();
  void PlaceCell(size_t row, size_t column);
  void SizeBody();
  void OnShown();
  bool OnPress(const std::string& button);
  // The first decimal cell, in row order, whose text has no value.
  tk::ValidatedEntry* FirstCellWithoutValue();
  void MarkRefused(tk::ValidatedEntry& cell);
  void ClearMark(tk::ValidatedEntry& cell);
  // The line under the grid about the cell at `position` in cells_.
  void ShowHint(size_t position, const std::string& need);
  void HideHint();
  void OnKey(size_t position, const std::string& key);
  std::string last_key_;  // the character of the last key pressed in a cell
  void OnFocusIn(const std::string& path);
  void OnFocusOut(const std::string& path);
  void ScrollIntoView(const std::string& widget);
  // Tab (forward) or Shift-Tab from `cell`; false when Tk's own traversal
  // should go on (past the first or last cell).
  bool TabFrom(const std::string& cell, bool forward);
  SettingLists ReadCells();

  std::string root_;
  ConfigDict& ls_;
  SettingLists lists_;
  std::unique_ptr<tk::Dialog> dialog_;
  std::unique_ptr<tk::ScrolledCanvas> body_;
  std::string canvas_;  // body_'s canvas
  std::string labels_;  // the row labels' canvas, left of canvas_
  std::vector<std::string> heading_labels_;
  std::vector<std::string> row_labels_;
  std::vector<std::unique_ptr<tk::ValidatedEntry>> cells_;  // row by row
  std::unordered_map<std::string, size_t> cell_index_;       // path -> position in cells_
  std::vector<std::string> cell_items_;                      // canvas item of each cell
  std::string cell_tag_;  // the binding tag that every cell carries
  // Item geometry: the label column's width, a cell column's width, the
  // heading row's height and a cell row's height, in pixels.
  int label_width_ = 0, column_width_ = 0, heading_height_ = 0, row_height_ = 0;
  // A cell's own -highlightcolor, -highlightbackground and -highlightthickness.
  std::vector<std::string> normal_ring_;
  int refused_ok_ = 0;
  std::string hint_;
  std::optional<size_t> hint_cell_;   // the cell the shown line is about
  bool hint_from_key_ = false;        // the line is about a refused key
  std::vector<int> refused_seen_;     // refused edits of each cell, last looked at
};

// Shows the grid for `ls` and waits: returns &ls after OK, with
// its four lists replaced by the edited values in their text forms;
// nullptr after Cancel or the close control, `ls` unchanged. Throws
// ListError when the lists cannot be shown (nothing changed, no window).
ConfigDict* edit(std::string_view root, ConfigDict& ls, std::string_view fmt,
                 const std::string& fname);

}  // namespace velmora::tool
