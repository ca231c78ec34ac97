// velmora-lastset: the settings editor tool. No command line but --help and
// --version; everything it needs comes from the installation C:\Velmora.
#include "apps/start/gui_start.h"
#include "tool/gui/tool_main.h"

namespace {

const velmora::apps::GuiProgram kProgram = {
    .name = "velmora-lastset",
    .title = velmora::tool::kMessageTitle,
    .about = "The settings editor: choose a client and protocol class, then edit the last\n"
             "settings of that client's screen layout in a grid. It works on the\n"
             "installation C:\\Velmora (off Windows: <drives>/c/Velmora, where <drives> is\n"
             "$VELMORA_DRIVES, else ~/.velmora/drives). Needs a display.\n"
             "Exit status: 0 when no client is chosen any more, 1 when it cannot start\n"
             "or stops after an error.",
};

}  // namespace

int main(int argc, char** argv) {
  return velmora::apps::RunGuiProgram(argc, argv, kProgram,
                                      [](const velmora::apps::Flags&) { return velmora::tool::main(); });
}
