#include "clients/gui/internal/button_choice.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "tk/standard_dialogs.h"
#include "tk/widget.h"

namespace velmora::clients::internal {

namespace {

constexpr int kColumnButtonPady = 1;  // pixels inside and around each button
constexpr int kColumnBottomMargin = 6;  // pixels under the last one
// Kept free of the dialog below and right of it: a title bar, a frame.
constexpr int kScreenMarginBelow = 40;
constexpr int kScreenMarginRight = 16;

// `text` broken into lines of at most `width` characters, at blanks where
// it can and inside a word longer than a line (Tk's own wrapping leaves
// such a word whole, wider than the screen). Blanks that end a line go.
std::string Wrapped(std::string_view text, size_t width) {
  // The blanks that pad each text to the longest, for a column that lines
  // up, would make lines of their own.
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  std::string out, line;
  auto flush = [&] {
    const size_t end = line.find_last_not_of(' ');
    if (!out.empty()) out += '\n';
    out += end == std::string::npos ? std::string() : line.substr(0, end + 1);
    line.clear();
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find(' ', at);
    std::string_view word = text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at + 1);
    at += word.size();
    while (!word.empty()) {
      const size_t room = width - std::min(width, Utf8Length(line));
      if (Utf8Length(word) <= room || (line.empty() && word.back() == ' ' && Utf8Length(word) == room + 1)) {
        line += word;
        word = {};
      } else if (line.empty()) {
        // A word longer than a line: as much of it as fits.
        size_t bytes = 0, chars = 0;
        while (bytes < word.size() && chars < width) {
          ++bytes;  // a character: its first byte and those that continue it
          while (bytes < word.size() && (static_cast<unsigned char>(word[bytes]) & 0xC0) == 0x80) ++bytes;
          ++chars;
        }
        line += word.substr(0, bytes);
        word.remove_prefix(std::min(bytes, word.size()));
        flush();
      } else {
        flush();
      }
    }
  }
  if (!line.empty() || out.empty()) flush();
  return out;
}

// A column that would not fit on the screen from the dialog's place (a
// catalogue of many layouts, a description of hundreds of characters) is
// laid out in as many columns as it needs, filled in order, and a text too
// wide for its column is broken into lines on its button: every button is
// on the screen with its whole text.
void FitColumnOnTheScreen(tk::MessageDialog& dialog, const std::vector<std::string>& names,
                          const std::string& geometry, const std::string& font) {
  tk::Interp& tcl = tk::Interp::Get();
  const std::string window = dialog.window();
  int x = 0, y = 0;
  if (std::sscanf(geometry.c_str(), "+%d+%d", &x, &y) != 2) x = y = 0;
  const int room_w = tcl.CallInt({"winfo", "screenwidth", window}) - x - kScreenMarginRight;
  const int room_h = tcl.CallInt({"winfo", "screenheight", window}) - y - kScreenMarginBelow;
  auto fits = [&] {
    tcl.UpdateIdleTasks();
    return tcl.CallInt({"winfo", "reqwidth", window}) <= room_w && tcl.CallInt({"winfo", "reqheight", window}) <= room_h;
  };
  if (fits()) return;
  const std::string box = dialog.buttons().path();
  const std::string frame = tcl.Call({"winfo", "parent", dialog.buttons().ButtonPath(names.front())});
  // Room for the buttons: what the rest of the dialog leaves.
  const int rest_h = tcl.CallInt({"winfo", "reqheight", window}) - tcl.CallInt({"winfo", "reqheight", box});
  const int column_h = std::max(50, room_h - rest_h);
  const int char_w = std::max(1, tcl.CallInt({"font", "measure",
                                              font.empty() ? tcl.Call({dialog.buttons().ButtonPath(names.front()), "cget", "-font"}) : font,
                                              "0"}));
  std::vector<std::string> columns;
  for (size_t count = 1; count <= names.size(); ++count) {
    // Each column's share of the room, less a button's own border and padding.
    const size_t chars = static_cast<size_t>(std::max(10, (room_w / static_cast<int>(count) - 40) / char_w));
    for (const std::string& column : columns) tcl.Call({"destroy", column});
    columns.clear();
    int used = column_h;  // a new column first
    for (const std::string& name : names) {
      const std::string button = dialog.buttons().ButtonPath(name);
      tcl.Call({button, "configure", "-text", Wrapped(name, chars), "-justify", "left"});
      const int h = tcl.CallInt({"winfo", "reqheight", button}) + 2 * kColumnButtonPady;
      if (used + h > column_h) {
        columns.push_back(tcl.NewPath(frame, "column"));
        tcl.Call({"frame", columns.back()});
        tcl.Call({"grid", columns.back(), "-in", frame, "-row", 0, "-column", static_cast<int>(columns.size()) - 1,
                  "-sticky", "n", "-padx", 2});
        used = 0;
      }
      used += h;
      tcl.Call({"pack", button, "-in", columns.back(), "-side", "top", "-fill", "x", "-pady", kColumnButtonPady});
      tcl.Call({"raise", button});  // above the column frame made after it
    }
    if (columns.size() <= count && fits()) return;
  }
}

}  // namespace

std::optional<size_t> ChooseButton(const ButtonChoice& choice) {
  tk::Interp& tcl = tk::Interp::Get();
  const std::string root = choice.root;
  const bool windows = tcl.Call({"tk", "windowingsystem"}) == "win32";
  tk::MessageDialog dialog(
      {.dialog = {.title = choice.title,
                  .buttons = choice.buttons,
                  .button_orientation = choice.orientation,
                  .button_font = choice.font,
                  .placement = tk::Placement::AtGeometry(choice.geometry),
                  .parent = root},
       .text = choice.message});
  for (const std::string& name : choice.buttons) {
    const std::string button = dialog.buttons().ButtonPath(name);
    if (choice.anchor_west) tcl.Call({button, "configure", "-anchor", "w"});
    // A column packed closely: the twenty buttons of a full catalogue
    // stay on a 768-pixel screen.
    if (choice.orientation == tk::Orientation::kVertical) {
      tcl.Call({button, "configure", "-pady", windows ? 0 : kColumnButtonPady});
      tcl.Call({"grid", "configure", button, "-pady", windows ? 0 : kColumnButtonPady});
      // Tk's Windows button is as high as a Windows push button, its text
      // and three quarters of a line, and keeps a ring that only marks a
      // default button, which no button of the column is; without the ring
      // and the spacing the column is about as high as on X11.
      if (windows) tcl.Call({button, "configure", "-highlightthickness", 0});
    }
  }
  if (choice.orientation == tk::Orientation::kVertical) {
    tcl.Call({"pack", "configure", dialog.buttons().path(), "-pady",
              tk::Word::List({"0", std::to_string(kColumnBottomMargin)})});
    FitColumnOnTheScreen(dialog, choice.buttons, choice.geometry, choice.font);
  }
  tk::MakeTransient(dialog.window(), root);
  std::optional<std::string> pressed = dialog.Activate();
  if (!pressed) return std::nullopt;
  auto it = std::find(choice.buttons.begin(), choice.buttons.end(), *pressed);
  if (it == choice.buttons.end()) return std::nullopt;
  return static_cast<size_t>(it - choice.buttons.begin());
}

}  // namespace velmora::clients::internal
