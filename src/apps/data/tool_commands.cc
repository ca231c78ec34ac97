// velmora-data env and demo: the settings editor's environment dictionary,
// and the demo installation to try it on.
#include <iostream>

#include "apps/data/cli.h"
#include "common/text.h"
#include "platform/paths.h"
#include "prefs/font_literal.h"
#include "apps/data/demo.h"
#include "tool/environment.h"

namespace velmora::data {
namespace {

// A message the GUI would show in a box: one line on stderr.
void PrintMessage(const std::string& text) { std::cerr << OneLineMessage(text) << "\n"; }

}  // namespace

int RunEnv(const Args& args) {
  ExpectArgs(args, 0, 1);
  std::string progpath = args.empty() ? std::string(tool::kInstallationDirectory) : args[0];
  std::string why;
  clients::Edict edict =
      tool::ReadSomeEnvSettings(progpath, {.show_message = PrintMessage, .why_no_settings = &why});
  // Said in this command's words: there is no usable installation there.
  if (edict.DictGet(Value::Text("SETTINGS")) == nullptr)
    throw std::runtime_error("no installation at " + progpath + ": the preference schema " +
                             platform::JoinPath(tool::SchemaDirectory(progpath), tool::kPrefSchemaFile) +
                             " is missing or cannot be decoded (" + why + ")");
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, value] : edict.Dict().items()) {
    const std::string name(key.AsString());
    if (name == "SETTINGS") out[name] = ValueToJson(value);
    else if (name == "FIXFONT") out[name] = prefs::FontLiteralText(value);
    else out[name] = value.IsBytes() ? Latin1ToUtf8(value.AsString()) : std::string(value.AsString());
  }
  PrintJson(out);
  return 0;
}

int RunDemo(const Args& args) {
  ExpectArgs(args, 1, 1);
  DemoSummary s = MakeDemoInstallation(args[0]);
  std::cout << "Demo installation made in " << s.root << ": " << s.clients << " clients ("
            << s.protocol_directories << " protocol directories), " << s.sham_clients
            << " sham client, " << s.archives << " archives; see " << s.root << "\\README.txt\n";
  for (const std::string& note : s.notes) std::cout << "note: " << note << "\n";
  return 0;
}

}  // namespace velmora::data
