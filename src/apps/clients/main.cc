// velmora-clients: the desk where clients are registered and their details
// changed, over the installation C:\Velmora. No command line but --help and
// --version.
#include "apps/clients/clients_window.h"
#include "apps/start/gui_start.h"
#include "tool/environment.h"

namespace {

const velmora::apps::GuiProgram kProgram = {
    .name = "velmora-clients",
    .title = velmora::apps::kClientsTitle,
    .about = "The clients desk: register new clients, change their full name, date of\n"
             "birth and biological sex, and choose a protocol class or a layout. It works\n"
             "on the installation C:\\Velmora (off Windows: <drives>/c/Velmora, where\n"
             "<drives> is $VELMORA_DRIVES, else ~/.velmora/drives). Needs a display.\n"
             "Exit status: 0 after Quit or the close control, 1 when it cannot start.",
};

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  return apps::RunGuiProgram(argc, argv, kProgram, [](const apps::Flags&) {
    std::optional<clients::Edict> edict = apps::ReadDeskEnvironment(".", tool::kInstallationDirectory);
    if (!edict) return 1;
    apps::ClientsWindow desk(".", *edict);
    desk.Run();
    return 0;
  });
}
