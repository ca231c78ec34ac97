#include "tk/scrolled.h"

#include <algorithm>
#include <charconv>

namespace velmora::tk {
namespace {

double Fraction(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int Number(Interp& tcl, std::initializer_list<Word> words) { return tcl.CallInt(words); }

// Shows or hides a scroll bar in its grid cell; returns whether it is shown.
void ShowBar(Interp& tcl, const std::string& bar, bool show) {
  bool shown = tcl.Call({"winfo", "manager", bar}) == "grid";
  if (show && !shown) tcl.Call({"grid", bar});
  if (!show && shown) tcl.Call({"grid", "remove", bar});
}

bool BarWanted(ScrollMode mode, bool needed) {
  return mode == ScrollMode::kStatic || (mode == ScrollMode::kDynamic && needed);
}

// A frame with `content` at row 0 column 0 and the two bars beside and
// below it, gridded once so that `grid remove` remembers their places.
void GridWithBars(Interp& tcl, const std::string& frame, const std::string& content,
                  const std::string& hbar, const std::string& vbar) {
  tcl.Call({"scrollbar", hbar, "-orient", "horizontal"});
  tcl.Call({"scrollbar", vbar, "-orient", "vertical"});
  tcl.Call({"grid", content, "-row", 0, "-column", 0, "-sticky", "nsew"});
  tcl.Call({"grid", vbar, "-row", 0, "-column", 1, "-sticky", "ns"});
  tcl.Call({"grid", hbar, "-row", 1, "-column", 0, "-sticky", "ew"});
  tcl.Call({"grid", "rowconfigure", frame, 0, "-weight", 1});
  tcl.Call({"grid", "columnconfigure", frame, 0, "-weight", 1});
  tcl.Call({"grid", "remove", hbar});
  tcl.Call({"grid", "remove", vbar});
}

// The -xscrollcommand/-yscrollcommand of a scrolled widget: moves the bar
// and shows it only while part of the content is out of view.
std::string ScrollCommand(Interp& tcl, const std::string& bar, ScrollMode mode,
                          const std::string& owner) {
  return tcl.CreateFunction(
      "scrollset",
      [bar, mode](const Interp::Args& args) {
        Interp& t = Interp::Get();
        if (args.size() != 2 || !t.WindowExists(bar)) return std::string();
        t.Call({bar, "set", args[0], args[1]});
        bool needed = Fraction(args[0]) > 0.0 || Fraction(args[1]) < 1.0;
        ShowBar(t, bar, BarWanted(mode, needed));
        return std::string();
      },
      owner);
}

}  // namespace

// ---- ScrolledFrame

ScrolledFrame::ScrolledFrame(std::string_view parent, ScrolledFrameOptions options)
    : options_(options), self_(std::make_shared<ScrolledFrame*>(this)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledframe"));
  tcl.Call({"frame", path()});
  canvas_ = path() + ".clipper";
  hbar_ = path() + ".hbar";
  vbar_ = path() + ".vbar";
  tcl.Call({"canvas", canvas_, "-highlightthickness", 0, "-borderwidth", 0, "-width", 1,
            "-height", 1});
  GridWithBars(tcl, path(), canvas_, hbar_, vbar_);
  interior_ = canvas_ + ".interior";
  tcl.Call({"frame", interior_});
  tcl.Call({canvas_, "create", "window", 0, 0, "-window", interior_, "-anchor", "nw"});
  tcl.Call({canvas_, "configure", "-xscrollcommand",
            ScrollCommand(tcl, hbar_, options_.horizontal, canvas_), "-yscrollcommand",
            ScrollCommand(tcl, vbar_, options_.vertical, canvas_)});
  tcl.Call({hbar_, "configure", "-command", Word::List({canvas_, "xview"})});
  tcl.Call({vbar_, "configure", "-command", Word::List({canvas_, "yview"})});
  if (options_.horizontal == ScrollMode::kStatic) tcl.Call({"grid", hbar_});
  if (options_.vertical == ScrollMode::kStatic) tcl.Call({"grid", vbar_});
  std::weak_ptr<ScrolledFrame*> self = self_;
  auto relayout = [self](const Interp::Args&) {
    if (auto s = self.lock(); s && *s) (*s)->Relayout();
  };
  Bind(interior_, "<Configure>", relayout);
}

void ScrolledFrame::Relayout() {
  Interp& tcl = Interp::Get();
  if (!tcl.WindowExists(canvas_)) return;
  int width = Number(tcl, {"winfo", "reqwidth", interior_});
  int height = Number(tcl, {"winfo", "reqheight", interior_});
  int max_width = options_.max_width > 0 ? options_.max_width
                                         : Number(tcl, {"winfo", "screenwidth", canvas_}) - 100;
  int max_height = options_.max_height > 0 ? options_.max_height
                                           : Number(tcl, {"winfo", "screenheight", canvas_}) - 100;
  tcl.Call({canvas_, "configure", "-scrollregion", Word::List({"0", "0", std::to_string(width),
                                                               std::to_string(height)}),
            "-width", std::min(width, max_width), "-height", std::min(height, max_height)});
}

bool ScrolledFrame::HorizontalShown() {
  Interp& tcl = Interp::Get();
  tcl.Call({"update", "idletasks"});
  return tcl.Call({"winfo", "manager", hbar_}) == "grid";
}

bool ScrolledFrame::VerticalShown() {
  Interp& tcl = Interp::Get();
  tcl.Call({"update", "idletasks"});
  return tcl.Call({"winfo", "manager", vbar_}) == "grid";
}

namespace {

// The view's first fraction that shows [start, start + size) of `total`
// through a window of `visible`, moving as little as possible.
std::optional<double> ViewToShow(double first, int start, int size, int visible, int total) {
  if (total <= 0) return std::nullopt;
  int left = static_cast<int>(first * total + 0.5);
  if (start < left) return static_cast<double>(start) / total;
  if (start + size > left + visible) return static_cast<double>(start + size - visible) / total;
  return std::nullopt;
}

}  // namespace

void ScrolledFrame::See(const std::string& widget) {
  Interp& tcl = Interp::Get();
  tcl.Call({"update", "idletasks"});
  auto number = [&](std::string_view what, const std::string& w) {
    return Number(tcl, {"winfo", what, w});
  };
  int x = number("rootx", widget) - number("rootx", interior_);
  int y = number("rooty", widget) - number("rooty", interior_);
  double first_x = Fraction(tcl.CallList({canvas_, "xview"}).at(0));
  double first_y = Fraction(tcl.CallList({canvas_, "yview"}).at(0));
  if (auto to = ViewToShow(first_x, x, number("width", widget), number("width", canvas_),
                           number("reqwidth", interior_)))
    tcl.Call({canvas_, "xview", "moveto", *to});
  if (auto to = ViewToShow(first_y, y, number("height", widget), number("height", canvas_),
                           number("reqheight", interior_)))
    tcl.Call({canvas_, "yview", "moveto", *to});
}

// ---- ScrolledListBox

namespace {

std::string SelectModeName(SelectMode mode) {
  switch (mode) {
    case SelectMode::kSingle: return "single";
    case SelectMode::kMultiple: return "multiple";
    case SelectMode::kExtended: return "extended";
    case SelectMode::kBrowse:
    case SelectMode::kNever: break;
  }
  return "browse";
}

}  // namespace

ScrolledListBox::ScrolledListBox(std::string_view parent, ListBoxOptions options)
    : options_(std::move(options)), self_(std::make_shared<ScrolledListBox*>(this)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledlist"));
  tcl.Call({"frame", path()});
  listbox_ = path() + ".listbox";
  std::string hbar = path() + ".hbar";
  std::string vbar = path() + ".vbar";
  Words create = {"listbox", listbox_, "-exportselection", 0, "-selectmode",
                  SelectModeName(options_.select_mode), "-width", options_.width, "-height",
                  options_.height};
  if (!options_.font.empty()) {
    create.emplace_back("-font");
    create.emplace_back(options_.font);
  }
  tcl.Call(create);
  if (options_.select_mode == SelectMode::kNever) {
    // A disabled list takes no selection; it keeps its normal colours.
    std::string foreground = tcl.Call({listbox_, "cget", "-foreground"});
    tcl.Call({listbox_, "configure", "-state", "disabled", "-disabledforeground", foreground});
  }
  GridWithBars(tcl, path(), listbox_, hbar, vbar);
  tcl.Call({listbox_, "configure", "-xscrollcommand",
            ScrollCommand(tcl, hbar, options_.horizontal, listbox_), "-yscrollcommand",
            ScrollCommand(tcl, vbar, options_.vertical, listbox_)});
  tcl.Call({hbar, "configure", "-command", Word::List({listbox_, "xview"})});
  tcl.Call({vbar, "configure", "-command", Word::List({listbox_, "yview"})});
  if (options_.horizontal == ScrollMode::kStatic) tcl.Call({"grid", hbar});
  if (options_.vertical == ScrollMode::kStatic) tcl.Call({"grid", vbar});
  std::weak_ptr<ScrolledListBox*> self = self_;
  Bind(listbox_, "<Double-ButtonRelease-1>", [self](const Interp::Args&) {
    auto s = self.lock();
    if (s && *s && (*s)->options_.on_double_click) (*s)->options_.on_double_click();
  });
}

void ScrolledListBox::SetItems(const std::vector<std::string>& items) {
  Interp& tcl = Interp::Get();
  bool never = options_.select_mode == SelectMode::kNever;
  if (never) tcl.Call({listbox_, "configure", "-state", "normal"});
  tcl.Call({listbox_, "delete", 0, "end"});
  Words insert = {listbox_, "insert", "end"};
  for (const std::string& item : items) insert.emplace_back(item);
  if (!items.empty()) tcl.Call(insert);
  if (never) tcl.Call({listbox_, "configure", "-state", "disabled"});
}

std::vector<std::string> ScrolledListBox::Items() {
  return Interp::Get().CallList({listbox_, "get", 0, "end"});
}

int ScrolledListBox::Size() { return Interp::Get().CallInt({listbox_, "size"}); }

std::vector<int> ScrolledListBox::Selection() {
  return Interp::Get().CallIntList({listbox_, "curselection"});
}

std::vector<std::string> ScrolledListBox::SelectedItems() {
  Interp& tcl = Interp::Get();
  std::vector<std::string> out;
  for (int i : Selection()) out.push_back(tcl.Call({listbox_, "get", i}));
  return out;
}

void ScrolledListBox::Select(int index) {
  if (index < 0 || index >= Size())
    throw Error("list " + listbox_ + ": no line " + std::to_string(index));
  if (options_.select_mode == SelectMode::kNever) return;
  Interp& tcl = Interp::Get();
  tcl.Call({listbox_, "selection", "clear", 0, "end"});
  tcl.Call({listbox_, "selection", "set", index});
  tcl.Call({listbox_, "activate", index});
  tcl.Call({listbox_, "see", index});
}

void ScrolledListBox::ClearSelection() {
  Interp::Get().Call({listbox_, "selection", "clear", 0, "end"});
}

void ScrolledListBox::See(int index) { Interp::Get().Call({listbox_, "see", index}); }

void ScrolledListBox::ScrollToTop(int index) { Interp::Get().Call({listbox_, "yview", index}); }

int ScrolledListBox::FirstVisible() {
  return Interp::Get().CallInt({listbox_, "nearest", 0});
}

// ---- ScrolledText

ScrolledText::ScrolledText(std::string_view parent, TextOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledtext"));
  tcl.Call({"frame", path()});
  text_ = path() + ".text";
  std::string hbar = path() + ".hbar";
  std::string vbar = path() + ".vbar";
  Words create = {"text", text_, "-width", options_.width, "-height", options_.height, "-wrap",
                  options_.wrap};
  if (!options_.font.empty()) {
    create.emplace_back("-font");
    create.emplace_back(options_.font);
  }
  tcl.Call(create);
  GridWithBars(tcl, path(), text_, hbar, vbar);
  tcl.Call({text_, "configure", "-xscrollcommand",
            ScrollCommand(tcl, hbar, options_.horizontal, text_), "-yscrollcommand",
            ScrollCommand(tcl, vbar, options_.vertical, text_)});
  tcl.Call({hbar, "configure", "-command", Word::List({text_, "xview"})});
  tcl.Call({vbar, "configure", "-command", Word::List({text_, "yview"})});
  if (options_.horizontal == ScrollMode::kStatic) tcl.Call({"grid", hbar});
  if (options_.vertical == ScrollMode::kStatic) tcl.Call({"grid", vbar});
  if (options_.read_only) tcl.Call({text_, "configure", "-state", "disabled"});
}

std::string ScrolledText::Text() { return Interp::Get().Call({text_, "get", "1.0", "end-1c"}); }

void ScrolledText::SetText(std::string_view text) {
  Interp& tcl = Interp::Get();
  tcl.Call({text_, "configure", "-state", "normal"});
  tcl.Call({text_, "delete", "1.0", "end"});
  tcl.Call({text_, "insert", "end", text});
  if (options_.read_only) tcl.Call({text_, "configure", "-state", "disabled"});
}

void ScrolledText::Append(std::string_view text) {
  Interp& tcl = Interp::Get();
  tcl.Call({text_, "configure", "-state", "normal"});
  tcl.Call({text_, "insert", "end", text});
  tcl.Call({text_, "see", "end"});
  if (options_.read_only) tcl.Call({text_, "configure", "-state", "disabled"});
}

}  // namespace velmora::tk
