#include "clients/gui/internal/chooser_dialog.h"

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

// Typing a letter or digit in the list selects the next line, after the
// selected one and round from the top, whose code name starts with it
// (letter case aside).
void JumpByFirstLetter(tk::ScrolledListBox& list, const std::vector<std::string>& names,
                       const std::string& typed) {
  if (typed.size() != 1 || !std::isalnum(static_cast<unsigned char>(typed[0])) || names.empty())
    return;
  char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
  std::vector<int> selected = list.Selection();
  size_t count = names.size();
  size_t start = selected.empty() ? 0 : static_cast<size_t>(selected.front()) + 1;
  for (size_t step = 0; step < count; ++step) {
    size_t i = (start + step) % count;
    if (!names[i].empty() && std::tolower(static_cast<unsigned char>(names[i][0])) == wanted) {
      list.Select(static_cast<int>(i));
      list.See(static_cast<int>(i));
      return;
    }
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

std::optional<int> ChooseLine(const ChooserSpec& spec) {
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
  list.SetItems(spec.lines);
  UsePlatformSelectionColours(list.listbox());
  if (spec.lines.empty() && !spec.empty_hint.empty()) ShowEmptyHint(list.listbox(), spec.empty_hint);
  // The keyboard works the list: first letters move the selection, Return
  // on a selected line is "OK" (Return does nothing without a selection).
  dialog.SetInitialFocus(list.listbox());
  tk::Bind(list.listbox(), "<KeyPress>",
           [&list, &spec](const tk::Interp::Args& f) { JumpByFirstLetter(list, spec.names, f[0]); },
           {"%A"});
  tk::Bind(list.listbox(), "<Return>", [&list, &dialog](const tk::Interp::Args&) {
    if (!list.Selection().empty()) dialog.Deactivate("OK");
  });
  // The preselected line, scrolled into view once the list has its size.
  if (spec.preselect) list.Select(*spec.preselect);
  *shown = [&] {
    PinWindow(dialog.window(), spec.root);
    if (spec.preselect) list.See(*spec.preselect);
  };
  // Shown until a button or the close control ends it; "OK" gives the
  // selected line.
  std::optional<std::string> pressed = dialog.Activate();
  if (pressed != "OK" || !tcl.WindowExists(list.listbox())) return std::nullopt;
  std::vector<int> selected = list.Selection();
  if (selected.empty()) return std::nullopt;
  return selected.front();
}

}  // namespace velmora::clients::internal
