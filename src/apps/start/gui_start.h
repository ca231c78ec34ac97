// The one start of the GUI programs (velmora-lastset, velmora-clients,
// velmora-prefs): the command line, --help and --version answered without
// starting Tk, the allocator set-up, Tk started with the root window's size
// values, and the exit status. A failure that ends the program is written
// to stderr and, where Tk runs, shown in a message box as well.
//
//   int main(int argc, char** argv) {
//     return apps::RunGuiProgram(argc, argv, kProgram,
//                                [](const apps::Flags& flags) { return ...; });
//   }
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::apps {

// A flag of the program's own, besides --help and --version.
struct Flag {
  std::string_view name;   // "--config"
  std::string_view about;  // one line for --help
};

struct GuiProgram {
  std::string_view name;   // "velmora-prefs": stderr lines and --version
  std::string_view title;  // title of the start-up error box
  std::string_view about;  // what the program does: the body of --help
  std::vector<Flag> flags{};
};

// The program's own flags given on the command line.
using Flags = std::set<std::string, std::less<>>;

// "velmora-prefs 1.0.0".
std::string VersionLine(std::string_view program);
// The text --help prints: usage line, `program.about`, the flags.
std::string HelpText(const GuiProgram& program);

// What a computer without the suite lacks for `program`: the installation
// folder `progpath`, or its preference schema (BIN\SETTINGS\prefdict.pkl).
// The message names the program, what is missing and how to get it (the
// suite's installer, or velmora-data demo); nothing when both are there.
std::optional<std::string> MissingInstallationMessage(const GuiProgram& program, std::string_view progpath);

// Runs `program` over its command line:
//  - --help or -h, --version: printed on stdout, status 0, Tk not started;
//  - any other word that is not one of `program.flags`: a line naming it
//    and the usage on stderr, status 2;
//  - else Tk is started, the root window given maxw 800 and maxh 600, the
//    suite's icon and program.title; without the installation C:\Velmora
//    (MissingInstallationMessage) the message goes to stderr and a box,
//    status 1; else `run` is called with the flags given and its result is
//    the exit status.
// An exception from starting Tk or from `run` gives status 1 after the line
// "NAME: message" on stderr; when Tk runs and the display still works
// (anything but tk::Error), a message box titled `program.title` shows the
// same message first.
int RunGuiProgram(int argc, char** argv, const GuiProgram& program,
                  const std::function<int(const Flags& flags)>& run);

}  // namespace velmora::apps
