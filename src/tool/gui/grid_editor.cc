#include "tool/gui/grid_editor.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "common/text.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace velmora::tool {
namespace {

constexpr std::string_view kOk = "OK";
constexpr std::string_view kCancel = "Cancel";
// The ring that marks a cell whose partial text refused OK.
constexpr std::string_view kRefusedRing = "red";
constexpr int kRefusedRingWidth = 2;
// Space around a cell and left of a row label, in pixels.
constexpr int kCellGap = 2;
constexpr int kLabelPad = 6;
// The body asks for at most the screen less this margin.
constexpr int kScreenMargin = 100;
// The colour of the line under the grid.
constexpr std::string_view kHintColour = "#a00000";
constexpr int kHintLines = 2;

Validator RuleOf(CellKind kind) {
  if (kind == CellKind::kScale) return [](const std::string& text) { return valscale(text); };
  return [](const std::string& text) { return DecimalRule(text); };
}

int Pixels(tk::Interp& tcl, std::initializer_list<tk::Word> words) {
  return tcl.CallInt(words);
}

// What the line under the grid says a cell needs.
std::string AllowedScalesText() {
  std::string text = "allowed values are";
  for (size_t i = 0; i < kAllowedScales.size(); ++i)
    text += (i == 0 ? " " : ", ") + std::to_string(kAllowedScales[i]);
  return text;
}

}  // namespace

std::string RefusedKeyText(CellKind kind, std::string_view key) {
  const bool printable = key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 && key[0] != 0x7f;
  std::string text = printable ? "\"" + std::string(key) + "\" is not accepted; " : "that key is not accepted; ";
  if (kind == CellKind::kScale) return text + AllowedScalesText();
  if (key == ",") return text + "the decimal point is \".\"";
  return text + "a number is typed with digits, \"-\", \".\" and an exponent (1e-3)";
}

Validity DecimalRule(std::string_view text) {
  Validity validity = ValidateReal(text, 0.0);
  if (validity == Validity::kValid && !std::isfinite(*ParseReal(text)))
    return Validity::kError;
  return validity;
}

GridEditor::GridEditor(std::string_view root, ConfigDict& ls, std::string_view fmt,
                       std::string fname)
    : root_(root), ls_(ls), lists_(ReadSettingLists(ls)) {
  dialog_ = std::make_unique<tk::Dialog>(tk::DialogOptions{
      .title = std::move(fname),
      .buttons = {std::string(kOk), std::string(kCancel)},
      .default_button = std::nullopt,
      .placement = tk::Placement::CentredFirst(),
      .parent = root_,
      .on_press = [this](const std::string& button) { return OnPress(button); },
      .on_shown = [this] { OnShown(); },
  });
  BuildBody();
  BuildGrid(fmt);
  SizeBody();
  // The operator starts typing in the first cell; Tab goes through the
  // cells before it reaches the buttons.
  if (!cells_.empty()) dialog_->SetInitialFocus(cells_[0]->path());
  tk::Interp::Get().Call({"lower", dialog_->interior()});
}

// A canvas with a scroll bar below and one beside it, each shown only while
// part of the grid is out of view in its direction; the row labels stand in
// a canvas of their own at its left, which scrolls with it up and down but
// not sideways, so a wide grid keeps them in view. Before the canvas is
// mapped it has no size, and every fraction would ask for a bar: the bars
// wait for the mapping.
void GridEditor::BuildBody() {
  tk::Interp& tcl = tk::Interp::Get();
  body_ = std::make_unique<tk::ScrolledCanvas>(
      dialog_->interior(), tk::ScrolledCanvasOptions{.row_labels = true, .bars_once_mapped = true});
  canvas_ = body_->canvas();
  labels_ = body_->row_labels();
  tcl.Call({"pack", body_->path(), "-fill", "both", "-expand", 1, "-padx", 4, "-pady", 4});
  // The line under the grid, always there with room for two lines, so that
  // OK and Cancel never move under the pointer when it speaks.
  hint_ = tcl.NewPath(dialog_->interior(), "hint");
  tcl.Call({"label", hint_, "-text", "", "-foreground", kHintColour, "-anchor", "nw", "-justify",
            "left", "-height", kHintLines});
  tcl.Call({"pack", hint_, "-side", "top", "-fill", "x", "-padx", 8, "-pady", 2});
}

void GridEditor::BuildGrid(std::string_view fmt) {
  tk::Interp& tcl = tk::Interp::Get();
  size_t n = lists_.columns();
  for (const std::string& heading : ColumnHeadings(fmt, n)) {
    std::string label = tcl.NewPath(canvas_, "heading");
    tcl.Call({"label", label, "-text", heading});
    heading_labels_.push_back(label);
  }
  for (const RowSpec& spec : kRows) {
    std::string label = tcl.NewPath(labels_, "rowlabel");
    tcl.Call({"label", label, "-text", spec.label});
    row_labels_.push_back(label);
  }
  cells_.reserve(kRows.size() * n);
  cell_items_.reserve(kRows.size() * n);
  BindCells();
  for (size_t row = 0; row < kRows.size(); ++row) {
    for (size_t column = 0; column < n; ++column) {
      switch (row) {
        case 0: AddCell(row, DecimalText(lists_.threshold[column])); break;
        case 1: AddCell(row, lists_.scale[column]); break;
        case 2: AddCell(row, DecimalText(lists_.low[column])); break;
        default: AddCell(row, DecimalText(lists_.high[column])); break;
      }
      // Each cell goes into the canvas as it is made: Tk's bookkeeping of
      // the widgets it holds on to grows with every cell, and each call
      // that a widget serves walks it.
      if (cells_.size() == 1) PlaceLabels();
      PlaceCell(row, column);
    }
  }
  if (cells_.empty()) PlaceLabels();
  if (!cells_.empty()) {
    for (const char* option : {"-highlightcolor", "-highlightbackground", "-highlightthickness"})
      normal_ring_.push_back(tcl.Call({cells_[0]->path(), "cget", option}));
  }
}

void GridEditor::AddCell(size_t row, const std::string& text) {
  // Classified (pink and the bell for a refused value) as the text is set.
  auto cell = std::make_unique<tk::ValidatedEntry>(
      canvas_, tk::EntryOptions{.width = kCellWidth,
                                .justify = "right",
                                .validator = RuleOf(kRows[row].kind),
                                .initial_text = text,
                                .bind_tags = {cell_tag_}});
  tk::ValidatedEntry* raw = cell.get();
  raw->OnChange([this, raw] { ClearMark(*raw); });
  refused_seen_.push_back(raw->refused_count());
  cell_index_[raw->path()] = cells_.size();
  cells_.push_back(std::move(cell));
}

// The cells' events, bound once on the tag that every cell carries: a
// thousand traces make four thousand cells, and bindings on each would cost
// Tk a command and a binding table entry per cell and event. The command
// dies with the canvas; the scripts are constant and get only %-fields.
void GridEditor::BindCells() {
  tk::Interp& tcl = tk::Interp::Get();
  cell_tag_ = "VelmoraGridCell" + canvas_;
  std::string command = tcl.CreateFunction(
      "gridcell",
      [this](const tk::Interp::Args& args) -> std::string {
        if (args.size() != 3) return "0";
        const std::string& event = args[0];
        const std::string& path = args[1];
        if (event == "focusin") OnFocusIn(path);
        else if (event == "focusout") OnFocusOut(path);
        // The key's character, kept at its press; its release, after the
        // cell's rule has answered, tells whether it was refused.
        else if (event == "press") last_key_ = args[2];
        else if (event == "release") {
          auto it = cell_index_.find(path);
          if (it != cell_index_.end()) OnKey(it->second, last_key_);
        }
        // The canvas unmaps cells scrolled out of view, and Tk's own
        // traversal passes over unmapped windows: Tab moves from cell to
        // cell here, bringing the next one into view first.
        else if (event == "next" || event == "prev") return TabFrom(path, event == "next") ? "1" : "0";
        return "0";
      },
      canvas_);
  auto bind = [&](const char* sequence, const std::string& script) {
    tcl.Call({"bind", cell_tag_, sequence, script});
  };
  bind("<FocusIn>", command + " focusin %W {}");
  bind("<FocusOut>", command + " focusout %W {}");
  bind("<KeyPress>", command + " press %W %A");
  bind("<KeyRelease>", command + " release %W {}");
  bind("<<NextWindow>>", "if {[" + command + " next %W {}]} break");
  bind("<<PrevWindow>>", "if {[" + command + " prev %W {}]} break");
}

GridEditor::~GridEditor() {
  // The tag outlives the cells in Tk's binding table; its bindings go.
  try {
    tk::Interp& tcl = tk::Interp::Get();
    for (const std::string& sequence : tcl.CallList({"bind", cell_tag_})) tcl.Call({"bind", cell_tag_, sequence, ""});
  } catch (...) {
    // A destructor never throws; the bindings only cost a few bytes.
  }
}

bool GridEditor::TabFrom(const std::string& cell, bool forward) {
  auto it = cell_index_.find(cell);
  if (it == cell_index_.end()) return false;
  size_t index = it->second;
  if (forward ? index + 1 >= cells_.size() : index == 0) return false;  // Tk's way out
  const std::string& target = cells_[forward ? index + 1 : index - 1]->path();
  tk::Interp& tcl = tk::Interp::Get();
  ScrollIntoView(target);
  tcl.UpdateIdleTasks();  // the canvas maps the cell as it redraws
  tcl.Call({"tk::TabToWindow", target});
  return true;
}

// Row 0: the headings over columns 1 to n; rows 1 to 4: a label in column 0
// and the cells. Every column as wide as the widest cell or heading: every
// cell is alike, so the first one made gives their size.
void GridEditor::PlaceLabels() {
  tk::Interp& tcl = tk::Interp::Get();
  auto req = [&](const std::string& w, const char* what) { return Pixels(tcl, {"winfo", what, w}); };
  for (const std::string& label : row_labels_)
    label_width_ = std::max(label_width_, req(label, "reqwidth") + 2 * kLabelPad);
  for (const std::string& label : heading_labels_) {
    column_width_ = std::max(column_width_, req(label, "reqwidth") + 2 * kCellGap);
    heading_height_ = std::max(heading_height_, req(label, "reqheight"));
  }
  for (const std::string& label : row_labels_) row_height_ = std::max(row_height_, req(label, "reqheight"));
  if (!cells_.empty()) {
    column_width_ = std::max(column_width_, req(cells_[0]->path(), "reqwidth") + 2 * kCellGap);
    row_height_ = std::max(row_height_, req(cells_[0]->path(), "reqheight") + 2 * kCellGap);
  }
  for (size_t column = 0; column < heading_labels_.size(); ++column) {
    int centre = static_cast<int>(column) * column_width_ + column_width_ / 2;
    tcl.Call({canvas_, "create", "window", centre, 0, "-window", heading_labels_[column],
              "-anchor", "n"});
  }
  for (size_t row = 0; row < kRows.size(); ++row) {
    int top = heading_height_ + static_cast<int>(row) * row_height_;
    tcl.Call({labels_, "create", "window", kLabelPad, top + row_height_ / 2, "-window",
              row_labels_[row], "-anchor", "w"});
  }
}

void GridEditor::PlaceCell(size_t row, size_t column) {
  int top = heading_height_ + static_cast<int>(row) * row_height_;
  int left = static_cast<int>(column) * column_width_;
  cell_items_.push_back(tk::Interp::Get().Call({canvas_, "create", "window", left + kCellGap, top + kCellGap,
                                                "-window", cells_.back()->path(), "-anchor", "nw"}));
}

// The canvas asks for the whole grid, up to the screen less a margin.
void GridEditor::SizeBody() {
  tk::Interp& tcl = tk::Interp::Get();
  size_t n = columns();
  int width = static_cast<int>(n) * column_width_;
  int height = heading_height_ + static_cast<int>(kRows.size()) * row_height_;
  int max_width = Pixels(tcl, {"winfo", "screenwidth", canvas_}) - kScreenMargin - label_width_;
  int max_height = Pixels(tcl, {"winfo", "screenheight", canvas_}) - kScreenMargin;
  body_->SetContentSize({.width = width,
                         .height = height,
                         .max_width = max_width,
                         .max_height = max_height,
                         .row_label_width = label_width_});
}

tk::ValidatedEntry& GridEditor::Cell(size_t row, size_t column) {
  return *cells_.at(row * columns() + column);
}

bool GridEditor::HorizontalBarShown() { return body_->HorizontalShown(); }

bool GridEditor::VerticalBarShown() { return body_->VerticalShown(); }

bool GridEditor::Run() { return dialog_->Activate() == std::string(kOk); }

void GridEditor::OnShown() {
  tk::Interp& tcl = tk::Interp::Get();
  tk::MakeTransient(dialog_->window(), root_);
  // The bars were settled before the mapping (SetContentSize), so the window
  // is where it belongs; should the mapped size still differ, it is centred
  // again on that size.
  tcl.Update();
  const std::string& window = dialog_->window();
  std::string geometry = tk::Geometry(window);
  std::string place = tk::CentredPlace(window);
  if (geometry.substr(std::min(geometry.size(), geometry.find_first_of("+-"))) != place) {
    tcl.Call({"wm", "geometry", window, place});
    tcl.Update();
  }
}

bool GridEditor::OnPress(const std::string& button) {
  if (button != kOk) return true;
  if (tk::ValidatedEntry* cell = FirstCellWithoutValue()) {
    ++refused_ok_;
    ShowHint(cell_index_.at(cell->path()), Trim(cell->Text()).empty()
                                               ? "a number is needed"
                                               : "a number is not finished");
    MarkRefused(*cell);
    return false;
  }
  StoreSettingLists(ls_, ReadCells());
  return true;
}

tk::ValidatedEntry* GridEditor::FirstCellWithoutValue() {
  for (size_t row = 0; row < kRows.size(); ++row) {
    if (kRows[row].kind != CellKind::kDecimal) continue;
    for (size_t column = 0; column < columns(); ++column) {
      tk::ValidatedEntry& cell = Cell(row, column);
      std::optional<double> value = ParseReal(cell.Text());
      if (!value || !std::isfinite(*value)) return &cell;
    }
  }
  return nullptr;
}

void GridEditor::MarkRefused(tk::ValidatedEntry& cell) {
  tk::Interp& tcl = tk::Interp::Get();
  tcl.Bell(cell.path());
  tcl.Call({cell.path(), "configure", "-highlightcolor", kRefusedRing, "-highlightbackground",
            kRefusedRing, "-highlightthickness", kRefusedRingWidth});
  // In view first: the canvas maps a cell only while it shows, and Tk
  // gives no focus to an unmapped window.
  ScrollIntoView(cell.path());
  tcl.UpdateIdleTasks();
  cell.Focus();
  tcl.Call({cell.path(), "icursor", "end"});
}

void GridEditor::ShowHint(size_t position, const std::string& need) {
  tk::Interp& tcl = tk::Interp::Get();
  size_t row = position / columns(), column = position % columns();
  // Wrapped at the grid's width: the line must not widen the dialog.
  int width = std::max(200, Pixels(tcl, {"winfo", "width", canvas_}) - 16);
  tcl.Call({hint_, "configure", "-wraplength", width, "-text",
            std::string(kRows[row].label) + ", trace " + std::to_string(column + 1) + ": " + need});
  hint_cell_ = position;
}

void GridEditor::HideHint() {
  tk::Interp& tcl = tk::Interp::Get();
  hint_cell_.reset();
  hint_from_key_ = false;
  if (!tcl.WindowExists(hint_)) return;
  tcl.Call({hint_, "configure", "-text", ""});
}

std::string GridEditor::HintText() { return tk::Interp::Get().Call({hint_, "cget", "-text"}); }

// A key that the cell's rule refused: the line says why, since the bell
// alone is silent on many computers ("1,5" would become "15" unnoticed).
void GridEditor::OnKey(size_t position, const std::string& key) {
  int refused = cells_[position]->refused_count();
  if (refused == refused_seen_[position]) return;
  refused_seen_[position] = refused;
  ShowHint(position, RefusedKeyText(kRows[position / columns()].kind, key));
  // Kept while the person goes on typing in the cell ("1,5" shows "15"
  // and the line about the ","), until the cell is left.
  hint_from_key_ = true;
}

void GridEditor::OnFocusIn(const std::string& path) {
  ScrollIntoView(path);
  auto it = cell_index_.find(path);
  if (it == cell_index_.end()) return;
  size_t position = it->second;
  // A scale read from the file that is no allowed value (shown pink).
  if (kRows[position / columns()].kind == CellKind::kScale &&
      valscale(cells_[position]->Text()) != Validity::kValid)
    ShowHint(position, cells_[position]->Text() + " is not allowed; " + AllowedScalesText());
}

// A cell left shows the start of its text (a long number's first digits).
void GridEditor::OnFocusOut(const std::string& path) {
  tk::Interp& tcl = tk::Interp::Get();
  if (tcl.WindowExists(path)) tcl.Call({path, "xview", "moveto", 0});
  auto it = cell_index_.find(path);
  if (it != cell_index_.end() && hint_cell_ == it->second &&
      (hint_from_key_ || kRows[it->second / columns()].kind == CellKind::kScale))
    HideHint();
}

void GridEditor::ClearMark(tk::ValidatedEntry& cell) {
  tk::Interp& tcl = tk::Interp::Get();
  auto it = cell_index_.find(cell.path());
  if (it != cell_index_.end() && hint_cell_ == it->second && !hint_from_key_) HideHint();
  if (normal_ring_.size() != 3 || !tcl.WindowExists(cell.path())) return;
  if (tcl.Call({cell.path(), "cget", "-highlightcolor"}) != kRefusedRing) return;
  tcl.Call({cell.path(), "configure", "-highlightcolor", normal_ring_[0], "-highlightbackground",
            normal_ring_[1], "-highlightthickness", normal_ring_[2]});
}

// Scrolls the canvas so that the cell `widget` is in view: a cell reached by
// Tab, or marked by a refused OK, in a grid wider than the screen.
void GridEditor::ScrollIntoView(const std::string& widget) {
  auto it = cell_index_.find(widget);
  if (it == cell_index_.end() || it->second >= cell_items_.size()) return;
  body_->CentreOn(cell_items_[it->second]);
}

SettingLists GridEditor::ReadCells() {
  SettingLists read;
  for (size_t column = 0; column < columns(); ++column) {
    read.threshold.push_back(*ParseReal(Cell(0, column).Text()));
    read.scale.push_back(WholeNumberText(Cell(1, column).Text()).value_or(lists_.scale[column]));
    read.low.push_back(*ParseReal(Cell(2, column).Text()));
    read.high.push_back(*ParseReal(Cell(3, column).Text()));
  }
  return read;
}

ConfigDict* edit(std::string_view root, ConfigDict& ls, std::string_view fmt,
                 const std::string& fname) {
  GridEditor editor(root, ls, fmt, fname);
  return editor.Run() ? &ls : nullptr;
}

}  // namespace velmora::tool
