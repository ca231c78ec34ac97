// LabelledWidget: a frame holding a label beside (or above, below) a widget
// that the caller creates in interior(); AlignLabels makes the labels of
// several rows as wide as the widest so their widgets line up.
//
//   LabelledWidget row(parent, "Full name", {.position = LabelPosition::kWest});
//   ValidatedEntry name(row.interior(), {.width = 64});
//   tcl.Call({"pack", name.path(), "-fill", "x", "-expand", 1});
//   AlignLabels({&row1, &row2});
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tk/widget.h"

namespace velmora::tk {

// Where the label stands: the side of the widget, then (for two letters)
// where along that side: kNorthWest is above, at the left end; kWestNorth is
// at the left, at the top.
enum class LabelPosition {
  kNorth, kSouth, kEast, kWest,
  kNorthWest, kNorthEast, kSouthWest, kSouthEast,
  kWestNorth, kWestSouth, kEastNorth, kEastSouth,
};

enum class Justify { kLeft, kCenter, kRight };

struct LabelOptions {
  LabelPosition position = LabelPosition::kWest;
  Justify justify = Justify::kLeft;  // text inside the label, and its anchor
  std::string font{};
  int margin = 4;  // pixels between label and widget
};

class LabelledWidget {
 public:
  LabelledWidget(std::string_view parent, std::string_view label_text, LabelOptions options = {});
  LabelledWidget(const LabelledWidget&) = delete;
  LabelledWidget& operator=(const LabelledWidget&) = delete;

  // The outer frame, to pack or grid.
  const std::string& path() const { return window_.path(); }
  // The frame the caller puts its widget into (it expands).
  const std::string& interior() const { return interior_; }
  // The Tk label.
  const std::string& label() const { return label_; }
  void SetLabelText(std::string_view text);
  const LabelOptions& options() const { return options_; }

 private:
  LabelOptions options_;
  OwnedWindow window_;
  std::string label_;
  std::string interior_;
};

// Makes the labels of `rows` as wide as the widest (in pixels). Rows whose
// label stands above or below are left alone.
void AlignLabels(const std::vector<LabelledWidget*>& rows);

}  // namespace velmora::tk
