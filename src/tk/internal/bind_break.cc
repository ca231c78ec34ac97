#include "tk/internal/bind_break.h"

namespace velmora::tk::internal {

void BindBreak(const std::string& path, std::string_view sequence,
               std::function<void(const Interp::Args& fields)> on_event,
               std::vector<std::string> fields) {
  Interp& tcl = Interp::Get();
  std::string name = tcl.CreateFunction(
      "bind",
      [on_event = std::move(on_event)](const Interp::Args& args) {
        on_event(args);
        return std::string();
      },
      path);
  // The script is the command with its %-fields (quoted by Tk when it
  // substitutes them) and a constant `break`.
  Words call = {"list", name};
  for (const std::string& field : fields) call.emplace_back(field);
  std::string script = tcl.Call(call) + "\nbreak";
  tcl.Call({"bind", path, sequence, script});
}

}  // namespace velmora::tk::internal
