// velmora-lastset: the settings editor tool. No command line; everything it
// needs comes from the installation C:\Velmora.
#include <exception>
#include <iostream>

#include "platform/system.h"
#include "tool/gui/tool_main.h"

int main() {
  velmora::platform::SetUpAllocator();
  try {
    return velmora::tool::main();
  } catch (const std::exception& e) {
    // Tk could not start or failed: there is no window to show this in.
    std::cerr << "velmora-lastset: " << e.what() << "\n";
    return 1;
  }
}
