/*
 * Carries a GUI program from its command line to its exit status. RunGuiProgram answers help,
 * version and unknown arguments first, and only then starts Tk, prepares the root window, checks
 * the installation and calls the program's own function. Failures after that point are written to
 * stderr before a box is tried, so a broken display can't swallow them. The help, version and
 * installation texts are built by separate functions that need no Tk.
 */
#include "apps/start/gui_start.h"

#include <exception>
#include <iostream>

#include "apps/start/window_icon.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "tk/error.h"
#include "tk/interp.h"
#include "tk/message_box.h"
#include "tk/window_icon.h"
#include "tool/environment.h"
#include "tool/gui/tool_main.h"

namespace velmora::apps {
namespace {

// For a program with the flag --config this gives "Usage: velmora-prefs [--config] [--help |
// --version]".
std::string UsageLine(const GuiProgram& program) {
  std::string line = "Usage: " + std::string(program.name);
  for (const Flag& flag : program.flags) line += " [" + std::string(flag.name) + "]";
  return line + " [--help | --version]\n";
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// The result points into program.flags, so it is valid only as long as that vector is unchanged.
const Flag* FindFlag(const GuiProgram& program, std::string_view arg) {
  for (const Flag& flag : program.flags)
    if (flag.name == arg) return &flag;
  return nullptr;
}

// The failure that ends the program, on stderr and in a box: a person who
// started it from a menu sees no terminal. Where Tk itself failed, the
// system's own box (Windows) shows it.
void ReportFailure(const GuiProgram& program, const std::exception& e, bool display_works) {
  std::cerr << program.name << ": " << e.what() << "\n";
  // Both tests are needed: an exception that is not a tk::Error can also arrive before the
  // interpreter exists, and then no Tk box can be shown.
  if (!display_works || !tk::Interp::Started()) {
    platform::ShowSystemMessage(program.title, std::string(program.name) + " cannot start.\n\n" + e.what() +
                                                   "\n\nWhen files of the program are missing, installing it "
                                                   "again restores them.");
    return;
  }
  try {
    tk::MessageBox({.title = std::string(program.title),
                    .message = std::string(program.name) + " stops after an error.",
                    .detail = e.what(),
                    .icon = tk::MessageIcon::kError});
  } catch (const std::exception&) {
    // The box itself failed; the line on stderr stands.
  }
}

// The start on a computer without the suite: the root window withdrawn, the
// reason on stderr and in a box, status 1.
int ReportMissingInstallation(const GuiProgram& program, const std::string& message) {
  std::cerr << program.name << ": " << message << "\n";
  // Hides the empty root window so that the message box stands alone.
  tk::Interp::Get().Call({"wm", "withdraw", "."});
  try {
    tk::MessageBox({.title = std::string(program.title), .message = message, .icon = tk::MessageIcon::kError});
  } catch (const std::exception&) {
    // The line on stderr stands.
  }
  return 1;
}

}  // namespace

std::optional<std::string> MissingInstallationMessage(const GuiProgram& program, std::string_view progpath) {
  const std::string schema = platform::JoinPath(tool::SchemaDirectory(progpath), tool::kPrefSchemaFile);
  platform::FileSystem& fs = platform::Fs();
  std::string missing;
  // The folder is tested before the schema, so the message names the outermost thing that is
  // missing; without the folder the schema would be missing as well.
  if (!fs.IsDirectory(std::string(progpath)))
    missing = "the suite is not installed on this computer: the folder " + std::string(progpath) + " is missing.";
  else if (!fs.Exists(schema))
    missing = "the installation " + std::string(progpath) + " has no preference schema: " + schema + " is missing.";
  else
    return std::nullopt;
#ifdef _WIN32
  const std::string demo = "velmora-data demo " + std::string(progpath);
#else
  const std::string demo = "velmora-data demo '" + std::string(progpath) +
                           "' (drive C: is the folder c under $VELMORA_DRIVES, else ~/.velmora/drives)";
#endif
  return std::string(program.title) + " (" + std::string(program.name) + ") cannot start: " + missing +
         "\n\nInstall the suite with its installer, or make a demonstration installation with\n  " + demo;
}

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + std::string(kVersion) + "\n";
}

std::string HelpText(const GuiProgram& program) {
  std::string text = UsageLine(program) + "\n" + std::string(program.about) + "\n\nOptions:\n";
  auto option = [&text](std::string_view name, std::string_view about) {
    std::string padded(name);
    // Names are padded to a column of 12, but keep at least two spaces: --help (6) and --version
    // (9) both fill 12, while a name of 15 characters takes 17.
    padded.resize(std::max<size_t>(padded.size() + 2, 12), ' ');
    text += "  " + padded + std::string(about) + "\n";
  };
  for (const Flag& flag : program.flags) option(flag.name, flag.about);
  option("--help", "print this help and exit");
  option("--version", "print the version and exit");
  return text;
}

int RunGuiProgram(int argc, char** argv, const GuiProgram& program,
                  const std::function<int(const Flags& flags)>& run) {
  platform::SetUpAllocator();
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  Flags flags;
  // Words are judged from left to right and the first decisive one wins: "--help --bogus" prints
  // help with status 0, "--bogus --help" ends with status 2. A repeated flag collapses in the set.
  for (const std::string& arg : args) {
    if (IsHelp(arg)) {
      std::cout << HelpText(program);
      return 0;
    }
    if (arg == "--version") {
      std::cout << VersionLine(program.name);
      return 0;
    }
    if (FindFlag(program, arg) == nullptr) {
      std::cerr << program.name << ": unknown argument \"" << TerminalText(arg) << "\"\n" << UsageLine(program);
      return 2;
    }
    flags.insert(arg);
  }
  // Starting Tk is inside the try, so a missing display is reported like any later failure.
  try {
    tk::Interp& tcl = tk::Interp::Get();
    tcl.SetRootSize(tool::kMaxW, tool::kMaxH);
    // Before any window shows: the suite's icon, and a title that says whose
    // the root window is (Tk would call it "tk" until the program names it).
    tk::SetWindowIcon(WindowIconPngs());
    tcl.Call({"wm", "title", ".", program.title});
    // Checked only once Tk is up, because the answer is shown in a box, and before run, which can
    // then count on the folder and schema having been there.
    if (std::optional<std::string> missing = MissingInstallationMessage(program, tool::kInstallationDirectory))
      return ReportMissingInstallation(program, *missing);
    return run(flags);
  } catch (const tk::Error& e) {
    ReportFailure(program, e, /*display_works=*/false);
  } catch (const std::exception& e) {
    ReportFailure(program, e, /*display_works=*/true);
  }
  // Reached only after one of the handlers above, since each path through the try returns.
  return 1;
}

}  // namespace velmora::apps
