// A real mouse click on any widget of the preference editor's tests.
#pragma once

#include <string>

#include "tk/interp.h"

namespace velmora::prefeditor::testing {

// The pointer enters `widget`, button 1 goes down and up at its middle,
// then pending events run (so the widget's own bindings act).
inline void Click(const std::string& widget) {
  tk::Interp& tcl = tk::Interp::Get();
  int x = std::stoi(tcl.Call({"winfo", "width", widget})) / 2;
  int y = std::stoi(tcl.Call({"winfo", "height", widget})) / 2;
  tcl.Call({"event", "generate", widget, "<Enter>", "-x", x, "-y", y});
  tcl.Call({"event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y});
  tcl.Call({"event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 256});  // Button1Mask
  tcl.Update();
}

}  // namespace velmora::prefeditor::testing
