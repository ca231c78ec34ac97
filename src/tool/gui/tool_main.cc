#include "tool/gui/tool_main.h"

#include <iostream>

#include "clients/error.h"
#include "clients/gui/chooser.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "prefs/gui/config_error_box.h"
#include "tk/interp.h"
#include "tk/standard_dialogs.h"
#include "tk/widget.h"
#include "tool/environment.h"
#include "tool/gui/grid_editor.h"
#include "tool/stages.h"

namespace velmora::tool {
namespace {

constexpr std::string_view kLastLayoutFile = "lastlayout.ini";
constexpr std::string_view kLayoutKey = "layout.layout";
// Width at which message texts wrap, in pixels.
constexpr int kMessageWrap = 480;

bool root_close_requested = false;

// A quiet end still leaves a line for whoever reads the program's output.
void Note(const std::string& text) { std::cerr << "velmora-lastset: " << text << "\n"; }

// The cycle ends at a file it needs: said on the output and in one message,
// so that the person knows why the program ends.
void EndsAt(const std::string& root, const std::string& text) {
  Note(text);
  ShowMessage(root, text + "\nThe settings editor ends here.");
}

std::string CannotRead(const std::string& path, const std::exception& e) {
  return "The file " + platform::PathForMessage(path) + " cannot be read: " + platform::WhyNotRead(path, e);
}

// The layout name of `pdir`'s lastlayout.ini; nothing when the file cannot
// be read or has no layout.layout. A name that could lead out of the
// protocol directory (a separator, a drive colon) counts as none: it comes
// from a file and becomes part of the path that is rewritten.
std::optional<std::string> LastLayout(const std::string& root, const std::string& pdir) {
  std::string path = platform::JoinPath(pdir, kLastLayoutFile);
  ConfigDict layout;
  try {
    layout = ini::LoadConfig(path);
  } catch (const std::exception& e) {
    EndsAt(root, CannotRead(path, e));
    return std::nullopt;
  }
  std::optional<std::string> name = layout.Get(kLayoutKey);
  if (!name) {
    EndsAt(root, "The file " + platform::PathForMessage(path) + " names no layout (no option layout in section layout).");
    return std::nullopt;
  }
  std::string trimmed(Trim(*name));
  if (trimmed.find_first_of(std::string("\\/:\0", 4)) != std::string::npos) {
    EndsAt(root, "The file " + platform::PathForMessage(path) + ": the layout name \"" + DisplayText(trimmed) +
                     "\" is not a file name.");
    return std::nullopt;
  }
  return trimmed;
}

// Writes `ls` back to its file; a failure is shown naming the file (the
// operator's edits are not saved, and should know it).
void WriteBack(const std::string& root, const ConfigDict& ls, const std::string& path) {
  try {
    ini::WriteConfig(ls, false, std::nullopt, {}, /*exc=*/true);
  } catch (const std::exception& e) {
    ShowMessage(root, "The edited settings could not be saved to " + DisplayText(path) + ":\n" +
                          e.what());
  }
}

// One cycle after the choice; false when the loop ends.
bool EditProtocolDirectory(const std::string& root, const std::string& pdir) {
  std::optional<std::string> layout = LastLayout(root, pdir);
  if (!layout) return false;
  std::string lastset_path = platform::JoinPath(pdir, "lastset." + *layout);
  ConfigDict ls;
  try {
    ls = ini::LoadConfig(lastset_path);
  } catch (const std::exception& e) {
    EndsAt(root, CannotRead(lastset_path, e));
    return false;
  }
  std::string fmt = StageFormat(platform::JoinPath(pdir, "stages." + *layout));
  try {
    if (edit(root, ls, fmt, lastset_path) != nullptr) WriteBack(root, ls, lastset_path);
  } catch (const ListError& e) {
    ShowMessage(root, std::string("These last settings cannot be edited; nothing was written.\n") +
                          e.what());
  }
  return true;
}

}  // namespace

void GuardRootClose(const std::string& root) {
  root_close_requested = false;
  tk::Interp& tcl = tk::Interp::Get();
  std::string on_close = tcl.CreateFunction(
      "rootclose",
      [](const tk::Interp::Args&) {
        tk::Interp& interp = tk::Interp::Get();
        std::vector<std::string> holders = interp.CallList({"grab", "current"});
        if (holders.empty()) {
          root_close_requested = true;
          return std::string();
        }
        interp.Bell(holders.front());
        interp.Call({"raise", holders.front()});
        interp.Call({"focus", "-force", holders.front()});
        return std::string();
      },
      root);
  tcl.Call({"wm", "protocol", root, "WM_DELETE_WINDOW", on_close});
}

bool RootCloseRequested() { return root_close_requested; }

void ShowMessage(const std::string& root, const std::string& text) {
  tk::MessageDialog dialog({.dialog = {.title = std::string(kMessageTitle),
                                       .buttons = {"OK"},
                                       .default_button = "OK",  // Return, as in Tk's own box
                                       .placement = tk::Placement::CentredFirst(),
                                       .parent = root,
                                       .on_shown = {}},
                            .text = text,
                            .wrap_length = kMessageWrap});
  dialog.Activate();
}

std::optional<std::string> _get_client(const std::string& root, const clients::Edict& edict) {
  std::optional<ConfigDict> client = clients::SelectClient(root, 1, edict);
  if (!client) return std::nullopt;
  std::optional<std::string> file = client->Get(ini::kFilenameKey);
  std::optional<std::string> pcode = client->Get("pcode");
  if (!file || !pcode) return std::nullopt;
  return platform::JoinPath(platform::DirName(*file), *pcode);
}

void RunCycle(const std::string& root, const clients::Edict& edict) {
  while (!root_close_requested) {
    std::optional<std::string> pdir = _get_client(root, edict);
    if (!pdir || root_close_requested || !EditProtocolDirectory(root, *pdir)) break;
  }
}

int main(const std::optional<std::string>& rooty, std::string_view progpath) {
  std::string root = rooty.value_or(".");
  tk::Interp& tcl = tk::Interp::Get();
  if (!rooty) {
    tcl.SetRootSize(kMaxW, kMaxH);
    // The root window has no content; its title says whose it is, and its
    // size is the size values' (the busy window opens at the root's size
    // and place, and an empty Tk window is only 200 by 200).
    tcl.Call({"wm", "title", root, kMessageTitle});
    tcl.Call({"wm", "geometry", root,
              std::to_string(kMaxW) + "x" + std::to_string(kMaxH) + "+0+0"});
    // Not mapped here: the first window shown over it (the chooser once
    // built, the busy window, a message) maps it just before itself, so it
    // never stands empty while the chooser's list is made.
  }
  prefs::UseConfigurationErrorBox();
  GuardRootClose(root);

  clients::Edict edict;
  std::string why;
  try {
    edict = ReadSomeEnvSettings(progpath, {.show_message = [&](const std::string& text) {
                                             ShowMessage(root, text);
                                           },
                                           .why_no_settings = &why});
  } catch (const std::exception& e) {
    ShowMessage(root, "The settings editor cannot start: the preferences of " +
                          std::string(progpath) + " cannot be read:\n" + e.what());
    return 1;
  }
  if (edict.DictGet(Value::Text("SETTINGS")) == nullptr) {
    ShowMessage(root, MissingSettingsMessage(progpath, why));
    return 1;
  }
  try {
    RunCycle(root, edict);
  } catch (const tk::Error&) {
    throw;  // the display itself failed: no message can be shown
  } catch (const clients::Error& e) {
    ShowMessage(root, e.what());  // says what is wrong and what to do
    return 1;
  } catch (const std::exception& e) {
    ShowMessage(root, std::string("The settings editor stops after an error:\n") + e.what());
    return 1;
  }
  return 0;
}

}  // namespace velmora::tool
