/*
 * Joins Tk widgets to scroll bars and builds a scrolled frame, canvas, list box and text on that.
 * Control runs both ways: a bar's command moves the widget's view, and the widget's scroll command
 * reports the visible fractions back, which moves the bar and shows or hides a dynamic one.
 * Contents, selection and view position live in Tk and are asked for when needed, so many methods
 * are single interpreter calls. Callbacks hold window names or a weak handle instead of a plain
 * pointer to the object, since Tk may run them late.
 */
#include "tk/scrolled.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <tuple>

namespace velmora::tk {
namespace {

// A real number in Tk's form (a view's fraction, a canvas coordinate).
double Real(const std::string& text) {
  // Stays 0 when the text holds no number, as from_chars then leaves it alone. from_chars also
  // reads a decimal point whatever the locale.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int Number(Interp& tcl, std::initializer_list<Word> words) { return tcl.CallInt(words); }

// Shows or hides a scroll bar in its grid cell.
void ShowBar(Interp& tcl, const std::string& bar, bool show) {
  // The manager is empty for a bar out of the grid. Comparing first means that a bar already in
  // the wanted state causes no new layout.
  bool shown = tcl.Call({"winfo", "manager", bar}) == "grid";
  if (show && !shown) tcl.Call({"grid", bar});
  // `grid remove` remembers row, column and sticky, and the bare `grid` above brings them back;
  // `grid forget` would lose them.
  if (!show && shown) tcl.Call({"grid", "remove", bar});
}

bool BarWanted(ScrollMode mode, bool needed) {
  // A mode other than these two gets no bar, however large the content.
  return mode == ScrollMode::kStatic || (mode == ScrollMode::kDynamic && needed);
}

// The -xscrollcommand/-yscrollcommand of a scrolled widget: moves the bar
// and shows it only while part of the content is out of view.
std::string ScrollCommand(Interp& tcl, const std::string& bar, ScrollMode mode,
                          const std::string& owner, bool once_mapped) {
  // Tk calls this with the first and last visible fraction of the content. With 0 and 0.5 the
  // second half is out of view and a dynamic bar is shown; with 0 and 1 everything fits and it is
  // taken away.
  return tcl.CreateFunction(
      "scrollset",
      [bar, mode, owner, once_mapped](const Interp::Args& args) {
        Interp& t = Interp::Get();
        // A widget can still report its view while its window is being torn down and the bar is
        // already destroyed.
        if (args.size() != 2 || !t.WindowExists(bar)) return std::string();
        // Set even while the bar is hidden, so that it has the right position when it appears.
        t.Call({bar, "set", args[0], args[1]});
        // Unmapped, the widget has no size yet: the bar stays as it was set.
        if (once_mapped && t.Call({"winfo", "ismapped", owner}) != "1") return std::string();
        ShowBar(t, bar, BarWanted(mode, Real(args[0]) > 0.0 || Real(args[1]) < 1.0));
        return std::string();
      },
      owner);
}

bool Gridded(Interp& tcl, const std::string& bar) {
  // Tk sends view reports and does its layout at idle time; without this the answer could predate
  // the last change of content.
  tcl.Call({"update", "idletasks"});
  return tcl.Call({"winfo", "manager", bar}) == "grid";
}

// A canvas's scrolled area of width x height from the origin, and the size
// it asks for.
void SetCanvasArea(Interp& tcl, const std::string& canvas, int width, int height,
                   int asked_width, int asked_height) {
  // The region starts at 0,0, so its third and fourth numbers are the total width and height;
  // CentreOn relies on that.
  tcl.Call({canvas, "configure", "-scrollregion",
            Word::List({"0", "0", std::to_string(width), std::to_string(height)}), "-width",
            asked_width, "-height", asked_height});
}

}  // namespace

// ---- ScrollBars

ScrollBars::ScrollBars(const std::string& frame, const std::string& widget,
                       ScrollBarsOptions options)
    : widget_(widget),
      followers_(std::move(options.vertical_followers)),
      hbar_(frame + ".hbar"),
      vbar_(frame + ".vbar") {
  Interp& tcl = Interp::Get();
  Word yview = Word::List({widget_, "yview"});
  // With followers the bar needs a command of its own, as a plain `yview` prefix reaches one
  // widget only.
  if (!followers_.empty()) {
    std::vector<std::string> scrolled = followers_;
    scrolled.insert(scrolled.begin(), widget_);
    yview = tcl.CreateFunction(
        "yviewall",
        [scrolled](const Interp::Args& args) {
          Interp& t = Interp::Get();
          for (const std::string& w : scrolled) {
            // The bar adds words such as `moveto 0.25` or `scroll 1 units`. Each widget gets the
            // same ones, which keeps rows level as long as the widgets share one scrolled height
            // and one scroll step.
            Words words = {w, "yview"};
            for (const std::string& a : args) words.emplace_back(a);
            t.Call(words);
          }
          return std::string();
        },
        widget_);
  }
  // The bars are for the pointer, never a Tab stop: they show no focus,
  // and the keys scroll the widget they serve.
  tcl.Call({"scrollbar", hbar_, "-orient", "horizontal", "-takefocus", 0, "-command",
            Word::List({widget_, "xview"})});
  tcl.Call({"scrollbar", vbar_, "-orient", "vertical", "-takefocus", 0, "-command", yview});
  // Followers take the first columns. With one follower it sits in column 0, the widget in column
  // 1 and the vertical bar in column 2; the horizontal bar runs under the widget alone.
  int column = 0;
  for (const std::string& follower : followers_)
    tcl.Call({"grid", follower, "-row", 0, "-column", column++, "-sticky", "ns"});
  tcl.Call({"grid", widget_, "-row", 0, "-column", column, "-sticky", "nsew"});
  tcl.Call({"grid", vbar_, "-row", 0, "-column", column + 1, "-sticky", "ns"});
  tcl.Call({"grid", hbar_, "-row", 1, "-column", column, "-sticky", "ew"});
  // Only the widget's row and column have weight, so it takes all the spare space and the bars
  // keep their thickness.
  tcl.Call({"grid", "rowconfigure", frame, 0, "-weight", 1});
  tcl.Call({"grid", "columnconfigure", frame, column, "-weight", 1});
  // Gridded once, so that `grid remove` remembers their places.
  tcl.Call({"grid", "remove", hbar_});
  tcl.Call({"grid", "remove", vbar_});
  // From here on the widget's reports drive the bars. The bars must have been gridded once by now,
  // or ShowBar would have no remembered cell to put them back in.
  tcl.Call({widget_, "configure", "-xscrollcommand",
            ScrollCommand(tcl, hbar_, options.horizontal, widget_, options.once_mapped),
            "-yscrollcommand",
            ScrollCommand(tcl, vbar_, options.vertical, widget_, options.once_mapped)});
  // With once_mapped, reports made before mapping return without showing anything, so a static bar
  // is put in place here.
  if (options.horizontal == ScrollMode::kStatic) tcl.Call({"grid", hbar_});
  if (options.vertical == ScrollMode::kStatic) tcl.Call({"grid", vbar_});
  if (!options.once_mapped) return;
  // Mapped: each dynamic bar follows the view the widget has now (its last
  // report, made while unmapped, was passed over).
  Bind(
      widget_, "<Map>",
      [widget = widget_, hbar = hbar_, vbar = vbar_, horizontal = options.horizontal,
       vertical = options.vertical](const Interp::Args& f) {
        Interp& t = Interp::Get();
        if (f.empty() || f[0] != widget) return;
        for (auto [bar, mode, view] :
             {std::tuple{hbar, horizontal, "xview"}, std::tuple{vbar, vertical, "yview"}}) {
          if (mode != ScrollMode::kDynamic || !t.WindowExists(bar)) continue;
          // Without further words, `xview` and `yview` return the two visible fractions instead of
          // scrolling.
          std::vector<std::string> fractions = t.CallList({widget, view});
          if (fractions.size() != 2) continue;
          ShowBar(t, bar, Real(fractions[0]) > 0.0 || Real(fractions[1]) < 1.0);
        }
      },
      {"%W"}, true);
}

bool ScrollBars::HorizontalShown() { return Gridded(Interp::Get(), hbar_); }

bool ScrollBars::VerticalShown() { return Gridded(Interp::Get(), vbar_); }

void ScrollBars::MoveHorizontally(double fraction) {
  // The bar needs no call of its own: the widget reports its new view through the scroll command,
  // and that sets the bar.
  Interp::Get().Call({widget_, "xview", "moveto", fraction});
}

void ScrollBars::MoveVertically(double fraction) {
  Interp& tcl = Interp::Get();
  tcl.Call({widget_, "yview", "moveto", fraction});
  // The widget's scroll command sets only the bar, so the followers have to be moved here as well.
  for (const std::string& follower : followers_) tcl.Call({follower, "yview", "moveto", fraction});
}

// ---- ScrolledFrame

ScrolledFrame::ScrolledFrame(std::string_view parent, ScrolledFrameOptions options)
    : options_(options) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledframe"));
  tcl.Call({"frame", path()});
  canvas_ = path() + ".clipper";
  // One pixel square for now; Relayout gives the canvas its real size once the interior has one.
  tcl.Call({"canvas", canvas_, "-highlightthickness", 0, "-borderwidth", 0, "-width", 1,
            "-height", 1});
  interior_ = canvas_ + ".interior";
  tcl.Call({"frame", interior_});
  // As a canvas window item the interior scrolls with the canvas's view; anchored at its top left
  // corner, it fills the region from 0,0.
  tcl.Call({canvas_, "create", "window", 0, 0, "-window", interior_, "-anchor", "nw"});
  bars_ = std::make_unique<ScrollBars>(
      path(), canvas_,
      ScrollBarsOptions{.horizontal = options_.horizontal, .vertical = options_.vertical});
  WeakSelf<ScrolledFrame> self = self_.Weak();
  auto relayout = [self](const Interp::Args&) {
    if (ScrolledFrame* s = self.get()) s->Relayout();
  };
  // Adding or resizing content changes the interior's size and so raises <Configure>; callers need
  // not ask for a new layout.
  Bind(interior_, "<Configure>", relayout);
}

void ScrolledFrame::Relayout() {
  Interp& tcl = Interp::Get();
  // The event can arrive while the windows are being destroyed.
  if (!tcl.WindowExists(canvas_)) return;
  // The requested size is what the content needs, whatever size the interior has at the moment.
  int width = Number(tcl, {"winfo", "reqwidth", interior_});
  int height = Number(tcl, {"winfo", "reqheight", interior_});
  // A limit of 0 or less means the screen less 100 pixels. On a screen 1920 wide that is 1820: an
  // interior of 2500 makes the canvas ask for 1820 and scroll over 2500, while one of 600 makes it
  // ask for 600.
  int max_width = options_.max_width > 0 ? options_.max_width
                                         : Number(tcl, {"winfo", "screenwidth", canvas_}) - 100;
  int max_height = options_.max_height > 0 ? options_.max_height
                                           : Number(tcl, {"winfo", "screenheight", canvas_}) - 100;
  SetCanvasArea(tcl, canvas_, width, height, std::min(width, max_width),
                std::min(height, max_height));
}

bool ScrolledFrame::HorizontalShown() { return bars_->HorizontalShown(); }

bool ScrolledFrame::VerticalShown() { return bars_->VerticalShown(); }

namespace {

// The view's first fraction that shows [start, start + size) of `total`
// through a window of `visible`, moving as little as possible.
std::optional<double> ViewToShow(double first, int start, int size, int visible, int total) {
  // Guards the divisions below; with no content there is nothing to show.
  if (total <= 0) return std::nullopt;
  // The view's first pixel, rounded. With first 0.25, total 400 and visible 200, the view covers
  // 100 to 300. A start of 50 gives 50/400 = 0.125; start 300 with size 50 gives (350 - 200)/400 =
  // 0.375; start 150 with size 50 is in view already and gives nothing.
  int left = static_cast<int>(first * total + 0.5);
  if (start < left) return static_cast<double>(start) / total;
  if (start + size > left + visible) return static_cast<double>(start + size - visible) / total;
  return std::nullopt;
}

}  // namespace

void ScrolledFrame::See(const std::string& widget) {
  Interp& tcl = Interp::Get();
  // Positions and sizes of newly added widgets are settled only at idle time.
  tcl.Call({"update", "idletasks"});
  auto number = [&](std::string_view what, const std::string& w) {
    return Number(tcl, {"winfo", what, w});
  };
  // Both root positions shift together when the view scrolls, so their difference is the widget's
  // place in the interior. It also holds for a widget nested deeper than a direct child.
  int x = number("rootx", widget) - number("rootx", interior_);
  int y = number("rooty", widget) - number("rooty", interior_);
  double first_x = Real(tcl.CallList({canvas_, "xview"}).at(0));
  double first_y = Real(tcl.CallList({canvas_, "yview"}).at(0));
  if (auto to = ViewToShow(first_x, x, number("width", widget), number("width", canvas_),
                           number("reqwidth", interior_)))
    tcl.Call({canvas_, "xview", "moveto", *to});
  if (auto to = ViewToShow(first_y, y, number("height", widget), number("height", canvas_),
                           number("reqheight", interior_)))
    tcl.Call({canvas_, "yview", "moveto", *to});
}

// ---- ScrolledCanvas

ScrolledCanvas::ScrolledCanvas(std::string_view parent, ScrolledCanvasOptions options) : options_(options) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledcanvas"));
  tcl.Call({"frame", path()});
  canvas_ = path() + ".canvas";
  tcl.Call({"canvas", canvas_, "-highlightthickness", 0, "-borderwidth", 0});
  ScrollBarsOptions bars{.horizontal = options.horizontal,
                         .vertical = options.vertical,
                         .once_mapped = options.bars_once_mapped};
  // The label canvas becomes a follower, so it scrolls vertically with the main canvas but stays
  // put when that one scrolls sideways.
  if (options.row_labels) {
    labels_ = path() + ".labels";
    tcl.Call({"canvas", labels_, "-highlightthickness", 0, "-borderwidth", 0});
    bars.vertical_followers = {labels_};
  }
  bars_ = std::make_unique<ScrollBars>(path(), canvas_, std::move(bars));
}

void ScrolledCanvas::SetContentSize(const ContentSize& size) {
  Interp& tcl = Interp::Get();
  // Both canvases get the same region height and ask for the same height; otherwise one fraction
  // would mean different rows in each.
  int asked_height = std::min(size.height, size.max_height);
  SetCanvasArea(tcl, canvas_, size.width, size.height, std::min(size.width, size.max_width),
                asked_height);
  if (!labels_.empty())
    SetCanvasArea(tcl, labels_, size.row_label_width, size.height, size.row_label_width,
                  asked_height);
  // Bars that wait for the mapping are shown now if the content cannot fit
  // in what the canvas asks for, so that the window is mapped once at its
  // final size; once mapped the scroll commands keep them right.
  if (options_.bars_once_mapped && tcl.Call({"winfo", "ismapped", canvas_}) != "1") {
    // Judged by the limits, as there is no real view yet: content 900 wide with a max_width of 800
    // shows a dynamic horizontal bar, content 700 wide does not.
    ShowBar(tcl, bars_->horizontal_bar(), BarWanted(options_.horizontal, size.width > size.max_width));
    ShowBar(tcl, bars_->vertical_bar(), BarWanted(options_.vertical, size.height > size.max_height));
  }
}

void ScrolledCanvas::CentreOn(const std::string& item) {
  Interp& tcl = Interp::Get();
  std::vector<std::string> box = tcl.CallList({canvas_, "bbox", item});
  std::vector<std::string> region = tcl.CallList({canvas_, "cget", "-scrollregion"});
  // An unknown item has no bounding box, and before SetContentSize the canvas has no region; in
  // both cases the view stays.
  if (box.size() != 4 || region.size() != 4) return;
  double total_w = Real(region[2]), total_h = Real(region[3]);
  double view_w = Number(tcl, {"winfo", "width", canvas_});
  double view_h = Number(tcl, {"winfo", "height", canvas_});
  // Canvas coordinate at the window's left edge, which brings the view into the same units as the
  // item's box.
  double left = Real(tcl.Call({canvas_, "canvasx", 0}));
  double top = Real(tcl.Call({canvas_, "canvasy", 0}));
  double x1 = Real(box[0]), y1 = Real(box[1]);
  double x2 = Real(box[2]), y2 = Real(box[3]);
  // Each axis moves only when the item is partly out of view on it. A box from 500 to 600 in a
  // view 200 wide and a total of 1000 gives (550 - 100)/1000 = 0.45. The inner max stops at the
  // left edge, the outer one avoids dividing by 0.
  if (x1 < left || x2 > left + view_w)
    bars_->MoveHorizontally(std::max(0.0, (x1 + x2) / 2 - view_w / 2) / std::max(1.0, total_w));
  if (y1 < top || y2 > top + view_h)
    bars_->MoveVertically(std::max(0.0, (y1 + y2) / 2 - view_h / 2) / std::max(1.0, total_h));
}

// ---- ScrolledListBox

namespace {

std::string SelectModeName(SelectMode mode) {
  switch (mode) {
    case SelectMode::kSingle: return "single";
    case SelectMode::kMultiple: return "multiple";
    case SelectMode::kExtended: return "extended";
    // Tk has no mode that forbids selection, so kNever gets "browse" here and the constructor
    // disables the list instead.
    case SelectMode::kBrowse:
    case SelectMode::kNever: break;
  }
  return "browse";
}

}  // namespace

ScrolledListBox::ScrolledListBox(std::string_view parent, ListBoxOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledlist"));
  tcl.Call({"frame", path()});
  listbox_ = path() + ".listbox";
  // Without `-exportselection 0` the list would lose its selection as soon as another widget took
  // the X selection.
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
  // The object is not kept: the commands it sets up hold their own copies of the names and modes.
  ScrollBars(path(), listbox_,
             {.horizontal = options_.horizontal, .vertical = options_.vertical});
  WeakSelf<ScrolledListBox> self = self_.Weak();
  Bind(listbox_, "<Double-ButtonRelease-1>", [self](const Interp::Args& where) {
    ScrolledListBox* s = self.get();
    if (s == nullptr || !s->options_.on_double_click) return;
    // The blank area below the last line holds no line: a double click
    // there opens nothing (Tk would take the last line for it).
    Interp& interp = Interp::Get();
    const std::string& box = s->listbox_;
    // The box of the line nearest to the pointer: x, y, width and height. It is empty when there
    // is no such line, and the size check then ends the call.
    std::vector<int> bbox = interp.CallIntList({box, "bbox", interp.Call({box, "nearest", where.at(0)})});
    // A line at y 40 with height 16 ends at 56, so a double click at 60 is below it and is passed
    // over.
    if (bbox.size() != 4 || std::stoi(where.at(0)) >= bbox[1] + bbox[3]) return;
    s->options_.on_double_click();
  }, {"%y"});
}

void ScrolledListBox::SetItems(const std::vector<std::string>& items) {
  Interp& tcl = Interp::Get();
  bool never = options_.select_mode == SelectMode::kNever;
  // A disabled list box ignores insert and delete, so it is enabled for the change and disabled
  // again after it.
  if (never) tcl.Call({listbox_, "configure", "-state", "normal"});
  tcl.Call({listbox_, "delete", 0, "end"});
  if (!items.empty()) tcl.Call({listbox_, "insert", "end"}, items);
  if (never) tcl.Call({listbox_, "configure", "-state", "disabled"});
}

void ScrolledListBox::SetItems(std::vector<std::string>&& items) {
  constexpr size_t kChunk = 1024;  // lines a call; each call's texts freed after it
  Interp& tcl = Interp::Get();
  bool never = options_.select_mode == SelectMode::kNever;
  if (never) tcl.Call({listbox_, "configure", "-state", "normal"});
  tcl.Call({listbox_, "delete", 0, "end"});
  std::vector<std::string> chunk;
  // 2500 items go in as 1024, 1024 and 452 lines, each call adding at the end, so the order is
  // kept.
  for (size_t from = 0; from < items.size(); from += kChunk) {
    const size_t to = std::min(items.size(), from + kChunk);
    // Cleared first: a string moved onto another keeps that one's buffer.
    chunk.clear();
    // Moves the texts out of `items` instead of copying them, so a large list is not held twice on
    // this side.
    chunk.insert(chunk.end(), std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(from)),
                 std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(to)));
    tcl.Call({listbox_, "insert", "end"}, chunk);
  }
  chunk = {};
  // Leaves the caller's vector empty instead of full of moved-from strings.
  items = {};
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
  // Checked before the mode, so a bad index throws for a kNever list too.
  if (index < 0 || index >= Size())
    throw Error("list " + listbox_ + ": no line " + std::to_string(index));
  if (options_.select_mode == SelectMode::kNever) return;
  Interp& tcl = Interp::Get();
  // In the multiple and extended modes `selection set` adds to what is selected; clearing first
  // leaves just this line.
  tcl.Call({listbox_, "selection", "clear", 0, "end"});
  tcl.Call({listbox_, "selection", "set", index});
  // Keyboard moves start from the active line, so it has to follow the selection.
  tcl.Call({listbox_, "activate", index});
  tcl.Call({listbox_, "see", index});
}

void ScrolledListBox::ClearSelection() {
  Interp::Get().Call({listbox_, "selection", "clear", 0, "end"});
}

void ScrolledListBox::See(int index) { Interp::Get().Call({listbox_, "see", index}); }

// Puts the line at the top where the list is long enough below it, while See scrolls only if the
// line is out of view.
void ScrolledListBox::ScrollToTop(int index) { Interp::Get().Call({listbox_, "yview", index}); }

int ScrolledListBox::FirstVisible() {
  // The line nearest to the window's top edge, y = 0, is the first one in view.
  return Interp::Get().CallInt({listbox_, "nearest", 0});
}

// ---- ScrolledText

ScrolledText::ScrolledText(std::string_view parent, TextOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "scrolledtext"));
  tcl.Call({"frame", path()});
  text_ = path() + ".text";
  Words create = {"text", text_, "-width", options_.width, "-height", options_.height, "-wrap",
                  options_.wrap};
  if (!options_.font.empty()) {
    create.emplace_back("-font");
    create.emplace_back(options_.font);
  }
  tcl.Call(create);
  // Unmapped, a text reports any content as out of view: the bars follow
  // the view once it is mapped, so that a page of text rows is not laid out
  // again for bars shown and taken away.
  ScrollBars(path(), text_,
             {.horizontal = options_.horizontal, .vertical = options_.vertical, .once_mapped = true});
  if (options_.read_only) tcl.Call({text_, "configure", "-state", "disabled"});
}

// A Tk text always ends in a newline of its own; `end-1c` leaves it out, so that SetText followed
// by Text gives the same string.
std::string ScrolledText::Text() { return Interp::Get().Call({text_, "get", "1.0", "end-1c"}); }

void ScrolledText::SetText(std::string_view text) {
  Interp& tcl = Interp::Get();
  // A disabled text ignores insert and delete even from the program, so it is enabled for the
  // change.
  tcl.Call({text_, "configure", "-state", "normal"});
  tcl.Call({text_, "delete", "1.0", "end"});
  tcl.Call({text_, "insert", "end", text});
  if (options_.read_only) tcl.Call({text_, "configure", "-state", "disabled"});
}

void ScrolledText::Append(std::string_view text) {
  Interp& tcl = Interp::Get();
  tcl.Call({text_, "configure", "-state", "normal"});
  tcl.Call({text_, "insert", "end", text});
  // Scrolls to the end, so the newest text is in view even if the user had scrolled back.
  tcl.Call({text_, "see", "end"});
  if (options_.read_only) tcl.Call({text_, "configure", "-state", "disabled"});
}

}  // namespace velmora::tk
