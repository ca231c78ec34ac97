#include "clients/gui/internal/chooser_dialog.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "tk/dialog.h"
#include "tk/font.h"
#include "tk/scrolled.h"

namespace velmora::clients::internal {

namespace {

constexpr int kDefaultMaxWidth = 800;   // when the root window carries no size values
constexpr int kDefaultMaxHeight = 600;
constexpr int kHeightMargin = 90;
constexpr int kTop = 25;
// Tk's own selection colour for its themed X11 widgets, and the hint's grey.
constexpr std::string_view kX11SelectBackground = "#4a6984";
constexpr std::string_view kHintColour = "#505050";

// Transient to the root window once drawn, then frozen where it
// was placed.
void PinWindow(const std::string& window, const std::string& root) {
  tk::Interp& tcl = tk::Interp::Get();
  tcl.UpdateIdleTasks();
  tk::MakeTransient(window, root);
  tcl.UpdateIdleTasks();
  tk::FreezeGeometry(window);
}

// Selection colours as the platform draws them: Tk's X11 list box selects in
// a light grey that hardly shows on white; its Windows one already uses the
// system's colours.
void UsePlatformSelectionColours(const std::string& listbox) {
  tk::Interp& tcl = tk::Interp::Get();
  if (tcl.Call({"tk", "windowingsystem"}) != "x11") return;
  tcl.Call({listbox, "configure", "-selectbackground", kX11SelectBackground, "-selectforeground",
            "white"});
}

// Lays `hint` over the empty list, in its colours, where its first line
// would be.
void ShowEmptyHint(const std::string& listbox, const std::string& hint) {
  tk::Interp& tcl = tk::Interp::Get();
  std::string label = listbox + ".hint";
  tcl.Call({"label", label, "-text", hint, "-background", tcl.Call({listbox, "cget", "-background"}),
            "-foreground", kHintColour});
  tcl.Call({"place", label, "-x", 6, "-y", 6, "-anchor", "nw"});
}

// Type-ahead as list views on Windows do it: the keys typed within a
// second of each other spell the start of a code name (letter case aside),
// and the first line from the selected one on whose name starts so is
// selected; after a pause a key starts afresh, from the line after the
// selected one, so that one letter typed again steps through its names.
class TypeAhead {
 public:
  static constexpr unsigned long kPauseMs = 1000;

  void Key(tk::ScrolledListBox& list, const std::vector<std::string>& names, const std::string& typed,
           unsigned long time_ms) {
    if (typed.size() != 1 || !std::isgraph(static_cast<unsigned char>(typed[0])) || names.empty()) return;
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
    const bool goes_on = !typed_.empty() && time_ms - last_ms_ <= kPauseMs;
    last_ms_ = time_ms;
    typed_ = goes_on ? typed_ + key : std::string(1, key);
    std::vector<int> selected = list.Selection();
    const size_t here = selected.empty() ? 0 : static_cast<size_t>(selected.front());
    // Going on, the selected line may still match; afresh, the next one.
    const size_t start = goes_on || selected.empty() ? here : here + 1;
    if (Select(list, names, typed_, start)) return;
    // The same letter again and again: step through the names it starts.
    if (typed_.find_first_not_of(key) == std::string::npos) Select(list, names, std::string(1, key), here + 1);
  }

 private:
  static bool Select(tk::ScrolledListBox& list, const std::vector<std::string>& names, const std::string& prefix,
                     size_t start) {
    const size_t count = names.size();
    for (size_t step = 0; step < count; ++step) {
      const size_t i = (start + step) % count;
      if (StartsWith(names[i], prefix)) {
        list.Select(static_cast<int>(i));
        return true;
      }
    }
    return false;
  }
  static bool StartsWith(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
    return true;
  }

  std::string typed_;
  unsigned long last_ms_ = 0;
};

// The arrows, Home, End, Page Up and Page Down move the selection; with no
// line selected yet, each of them selects the first line.
void BindMovingKeys(tk::ScrolledListBox& list) {
  auto move = [&list](const std::string& key) {
    const int size = list.Size();
    if (size == 0) return;
    tk::Interp& tcl = tk::Interp::Get();
    std::vector<int> selected = list.Selection();
    if (selected.empty()) {
      list.Select(0);
      return;
    }
    const int here = selected.front();
    const int page = std::max(1, tcl.CallInt({list.listbox(), "nearest", tcl.Call({"winfo", "height", list.listbox()})}) -
                                     list.FirstVisible());
    int to = here;
    if (key == "Home") to = 0;
    else if (key == "End") to = size - 1;
    else if (key == "Prior") to = std::max(0, here - page);
    else if (key == "Next") to = std::min(size - 1, here + page);
    else if (key == "Up") to = std::max(0, here - 1);
    else to = std::min(size - 1, here + 1);
    list.Select(to);
  };
  for (const char* key : {"Home", "End", "Prior", "Next", "Up", "Down"}) {
    const std::string name = key;
    tk::Interp::Get().Call({"bind", list.listbox(), std::string("<") + key + ">",
                            tk::Interp::Get().CreateFunction(
                                "listmove",
                                [move, name](const tk::Interp::Args&) {
                                  move(name);
                                  return std::string();
                                },
                                list.listbox()) +
                                "; break"});
  }
}

}  // namespace

std::string FixedFont(const Edict& edict) {
  const Value* font = edict.IsDict() ? edict.DictGet(Value::Text("FIXFONT")) : nullptr;
  if (font != nullptr && font->IsString() && !font->AsString().empty())
    return tk::HostFont(font->AsString());
  if (font != nullptr && font->IsSequence() && font->Items().size() >= 2 &&
      font->Items()[0].IsString() && font->Items()[1].IsInt()) {
    std::vector<std::string> styles;
    for (size_t i = 2; i < font->Items().size(); ++i)
      if (font->Items()[i].IsString()) styles.emplace_back(font->Items()[i].AsString());
    return tk::FontDescription(font->Items()[0].AsString(),
                               static_cast<int>(font->Items()[1].AsInt()), styles);
  }
  return tk::FontDescription("Lucida Console", 11);
}

std::string ChooserGeometry() {
  tk::Interp& tcl = tk::Interp::Get();
  int maxw = tcl.maxw().value_or(kDefaultMaxWidth);
  int maxh = tcl.maxh().value_or(kDefaultMaxHeight);
  return "=" + std::to_string(maxw) + "x" + std::to_string(maxh - kHeightMargin) + "+0+" +
         std::to_string(kTop);
}

std::optional<int> ChooseLine(ChooserSpec spec) {
  tk::Interp& tcl = tk::Interp::Get();
  // The dialog; placed, pinned and frozen when it is shown.
  auto shown = std::make_shared<std::function<void()>>();
  tk::Dialog dialog({.title = spec.title,
                     .buttons = {"OK", "Cancel"},
                     .placement = tk::Placement::AtGeometry(ChooserGeometry()),
                     .parent = spec.root,
                     .on_shown = [shown] { (*shown)(); }});
  // The list, 80 characters wide in the fixed font; a double click acts
  // as "OK" with the line it selected.
  tk::ScrolledListBox list(dialog.interior(),
                           {.font = spec.font,
                            .width = kListWidthChars,
                            .height = kListHeightLines,
                            .on_double_click = [&dialog] { dialog.Deactivate("OK"); }});
  tcl.Call({"pack", list.path(), "-side", "top", "-fill", "both", "-expand", 1});
  // Configured before the lines go in: Tk measures every line again on
  // each configure of a list box (37 ms for 30,000 lines).
  UsePlatformSelectionColours(list.listbox());
  const bool no_lines = spec.lines.empty();
  list.SetItems(std::move(spec.lines));
  if (no_lines && !spec.empty_hint.empty()) ShowEmptyHint(list.listbox(), spec.empty_hint);
  // The keyboard works the list: first letters move the selection, Return
  // on a selected line is "OK" (Return does nothing without a selection).
  dialog.SetInitialFocus(list.listbox());
  TypeAhead type_ahead;
  tk::Bind(list.listbox(), "<KeyPress>",
           [&list, &spec, &type_ahead](const tk::Interp::Args& f) {
             type_ahead.Key(list, spec.names, f.at(0), std::stoul(f.at(1)));
           },
           {"%A", "%t"});
  BindMovingKeys(list);
  tk::Bind(list.listbox(), "<Return>", [&list, &dialog](const tk::Interp::Args&) {
    if (!list.Selection().empty()) dialog.Deactivate("OK");
  });
  // The preselected line, scrolled into view once the list has its size.
  // The keyboard cursor starts there, or on the first line (Tk leaves it
  // on the last line added).
  if (spec.preselect) list.Select(*spec.preselect);
  else if (!no_lines) tcl.Call({list.listbox(), "activate", 0});
  *shown = [&] {
    if (spec.on_shown) spec.on_shown();
    PinWindow(dialog.window(), spec.root);
    if (spec.preselect) list.See(*spec.preselect);
  };
  // A root window not mapped yet is mapped now, under the finished dialog:
  // left to Tk, it would be mapped in the idle pass that maps the dialog,
  // after it and so over it. The dialog's frame, which Tk made first, is
  // put over the root's before the dialog shows (no restacking after).
  tcl.UpdateIdleTasks();
  tcl.Call({"raise", dialog.window()});
  // Shown until a button or the close control ends it; "OK" gives the
  // selected line.
  std::optional<std::string> pressed = dialog.Activate();
  if (pressed != "OK" || !tcl.WindowExists(list.listbox())) return std::nullopt;
  std::vector<int> selected = list.Selection();
  if (selected.empty()) return std::nullopt;
  return selected.front();
}

}  // namespace velmora::clients::internal
