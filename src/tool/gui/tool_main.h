// The settings editor's entry and its cycle: pick a client and protocol
// class, find the layout used last there, edit that layout's last settings
// in the grid and write them back; again until no client is chosen.
//
//   int status = velmora::tool::main();   // the whole program (velmora-lastset)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clients/store.h"

namespace velmora::tool {

// The root window's size values, from which the chooser and the busy window
// take their sizes.
inline constexpr int kMaxW = 800;
inline constexpr int kMaxH = 600;
// Title of the tool's own message dialogs.
inline constexpr std::string_view kMessageTitle = "Velmora settings editor";

// Shows the client chooser (one line per client and protocol class) and
// returns the protocol directory of the choice: the directory of the client
// file, a backslash and the class code. Nothing when no client was chosen.
// Throws what SelectClient throws.
std::optional<std::string> _get_client(const std::string& root, const clients::Edict& edict);

// The cycle over `edict` until no client is chosen, a protocol directory's
// "lastlayout.ini" or lastset file cannot be read (both quiet ends), or
// the root window's close control asked it to end. A
// lastset file whose lists the grid cannot show, and a write-back that
// fails, are each reported in one message naming the file; the chooser then
// opens again.
void RunCycle(const std::string& root, const clients::Edict& edict);

// Runs the tool: the root window `rooty` (its size values set by the
// caller), or, without one, the process's root window given maxw 800 and
// maxh 600 and that size (the busy window takes the root's size and place);
// the environment dictionary of C:\Velmora; then the cycle.
// Returns the exit status: 0 when the cycle ends, 1 when the tool cannot
// start (the preference schema missing or undecodable, or preferences that
// cannot be read) or stops on an error (the client data folder missing),
// after one message saying why.
int main(const std::optional<std::string>& rooty = std::nullopt,
         std::string_view progpath = "C:\\Velmora");

// Sets up the close control of the root window `root` for the whole run.
// While a modal dialog or the busy window holds the input, closing the root
// window is refused with the bell and that window comes to the front, as
// Windows refuses to close the owner of a modal dialog: nothing the person
// has not confirmed is lost, and the program goes on. With no such window
// up, the close asks the cycle to end before it shows the chooser again
// (RootCloseRequested), so the program exits with status 0.
void GuardRootClose(const std::string& root);
// True once the root window's close control asked the program to end.
bool RootCloseRequested();

// Shows `text` in a modal message dialog over `root` with a single "OK"
// button and waits until it is dismissed (the button or the close control).
void ShowMessage(const std::string& root, const std::string& text);

}  // namespace velmora::tool
