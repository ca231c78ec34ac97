/*
 * Builds a frame that grids a label and an empty interior frame side by side or one above the
 * other, and evens out the label widths of several such rows. LayoutOf turns a position into grid
 * cells, and the constructor and AlignLabels both go by it, so they agree on which column holds
 * the label. AlignLabels is a separate step once the rows exist, to be repeated when a label's
 * text or font changes.
 */
#include "tk/labelled.h"

#include <algorithm>

namespace velmora::tk {
namespace {

struct Layout {
  // Cells are 0 or 1, and label and widget differ in either the row or the column, not both.
  int label_row, label_column, widget_row, widget_column;
  const char* label_sticky;
  bool beside;  // label left or right of the widget (its width can be aligned)
};

Layout LayoutOf(LabelPosition p) {
  switch (p) {
    case LabelPosition::kNorth: return {0, 0, 1, 0, "", false};
    case LabelPosition::kNorthWest: return {0, 0, 1, 0, "w", false};
    case LabelPosition::kNorthEast: return {0, 0, 1, 0, "e", false};
    case LabelPosition::kSouth: return {1, 0, 0, 0, "", false};
    case LabelPosition::kSouthWest: return {1, 0, 0, 0, "w", false};
    case LabelPosition::kSouthEast: return {1, 0, 0, 0, "e", false};
    // `ew` stretches the label over its column, so width added by AlignLabels goes to the label
    // and its anchor places the text. An extra `n` or `s` holds it at the top or bottom.
    case LabelPosition::kWest: return {0, 0, 0, 1, "ew", true};
    case LabelPosition::kWestNorth: return {0, 0, 0, 1, "new", true};
    case LabelPosition::kWestSouth: return {0, 0, 0, 1, "sew", true};
    case LabelPosition::kEast: return {0, 1, 0, 0, "ew", true};
    case LabelPosition::kEastNorth: return {0, 1, 0, 0, "new", true};
    case LabelPosition::kEastSouth: return {0, 1, 0, 0, "sew", true};
  }
  return {0, 0, 0, 1, "ew", true};
}

const char* JustifyName(Justify j) {
  switch (j) {
    case Justify::kCenter: return "center";
    case Justify::kRight: return "right";
    case Justify::kLeft: break;
  }
  return "left";
}

// -justify lines up the lines of a text with each other; the anchor places the whole text in a
// label wider than it needs.
const char* AnchorOf(Justify j) {
  switch (j) {
    case Justify::kCenter: return "center";
    case Justify::kRight: return "e";
    case Justify::kLeft: break;
  }
  return "w";
}

}  // namespace

LabelledWidget::LabelledWidget(std::string_view parent, std::string_view label_text,
                               LabelOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "labelled"));
  tcl.Call({"frame", path()});
  label_ = path() + ".label";
  interior_ = path() + ".interior";
  Words create = {"label", label_, "-text", label_text, "-justify", JustifyName(options_.justify),
                  "-anchor", AnchorOf(options_.justify)};
  if (!options_.font.empty()) {
    create.emplace_back("-font");
    create.emplace_back(options_.font);
  }
  tcl.Call(create);
  tcl.Call({"frame", interior_});
  Layout l = LayoutOf(options_.position);
  int padx = l.beside ? options_.margin : 0;
  int pady = l.beside ? 0 : options_.margin;
  // The margin goes only on the side facing the widget. With margin 4, kWest gives -padx {0 4},
  // kEast {4 0} and kSouth -pady {4 0}.
  tcl.Call({"grid", label_, "-row", l.label_row, "-column", l.label_column, "-sticky",
            l.label_sticky, "-padx", Word::List({l.label_column == 0 ? "0" : std::to_string(padx),
                                                 l.label_column == 0 ? std::to_string(padx) : "0"}),
            "-pady", Word::List({l.label_row == 0 ? "0" : std::to_string(pady),
                                 l.label_row == 0 ? std::to_string(pady) : "0"})});
  tcl.Call({"grid", interior_, "-row", l.widget_row, "-column", l.widget_column, "-sticky", "nsew"});
  // The weights lie on the interior's row and column, so it takes up spare space when the frame
  // grows.
  tcl.Call({"grid", "rowconfigure", path(), l.widget_row, "-weight", 1});
  tcl.Call({"grid", "columnconfigure", path(), l.widget_column, "-weight", 1});
}

void LabelledWidget::SetLabelText(std::string_view text) {
  Interp::Get().Call({label_, "configure", "-text", text});
}

void AlignLabels(const std::vector<LabelledWidget*>& rows) {
  Interp& tcl = Interp::Get();
  // A label asks for its size as it is configured: no layout is needed
  // first (one here would lay out and map a page being built, row by row).
  int widest = 0;
  for (LabelledWidget* row : rows) {
    if (!LayoutOf(row->options().position).beside) continue;
    // The label's column holds its width and its margin.
    widest = std::max(widest, tcl.CallInt({"winfo", "reqwidth", row->label()}) +
                                  row->options().margin);
  }
  for (LabelledWidget* row : rows) {
    Layout l = LayoutOf(row->options().position);
    if (!l.beside) continue;
    // This is a lower limit, so a label that grows later widens its own row alone.
    tcl.Call({"grid", "columnconfigure", row->path(), l.label_column, "-minsize", widest});
  }
}

}  // namespace velmora::tk
