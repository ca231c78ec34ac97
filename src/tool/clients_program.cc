// velmora-clients: the desk where clients are registered and their details
// changed, over the installation C:\Velmora. No command line.
#include <exception>
#include <iostream>

#include "platform/system.h"
#include "tk/interp.h"
#include "tool/environment.h"
#include "tool/gui/clients_window.h"
#include "tool/gui/tool_main.h"

int main() {
  using namespace velmora;
  platform::SetUpAllocator();
  try {
    tk::Interp& tcl = tk::Interp::Get();
    tcl.SetRootSize(tool::kMaxW, tool::kMaxH);
    std::optional<clients::Edict> edict =
        tool::ReadDeskEnvironment(".", tool::kInstallationDirectory);
    if (!edict) return 1;
    tool::ClientsWindow desk(".", *edict);
    desk.Run();
    return 0;
  } catch (const std::exception& e) {
    // Tk could not start or failed: there is no window to show this in.
    std::cerr << "velmora-clients: " << e.what() << "\n";
    return 1;
  }
}
