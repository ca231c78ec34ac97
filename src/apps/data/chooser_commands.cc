// velmora-data mask, clients lines.
#include <iostream>

#include "apps/data/cli.h"
#include "clients/client_lines.h"
#include "clients/masking.h"
#include "clients/store.h"
#include "common/text.h"
#include "platform/file_system.h"

namespace velmora::data {

namespace {

// The data directory argument less trailing separators (DATAPATH never ends
// in one), a drive root keeping its own.
std::string DataDirectory(std::string text) {
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/') &&
         !(text.size() == 3 && text[1] == ':'))
    text.pop_back();
  return text;
}

}  // namespace

int RunMask(const Args& args) {
  ExpectArgs(args, 3, 3);
  std::cout << clients::HIPAAstring(args[1], args[2], args[0]) << "\n";
  return 0;
}

int RunClientsLines(const Args& args) {
  Args words;
  bool proto = false;
  std::string mode(clients::kDefaultMode);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--proto") {
      proto = true;
    } else if (args[i] == "--mode") {
      if (i + 1 == args.size()) throw UsageError("--mode needs a value");
      mode = args[++i];
    } else if (args[i].starts_with("--")) {
      throw UsageError("unknown option " + args[i]);
    } else {
      words.push_back(args[i]);
    }
  }
  ExpectArgs(words, 1, 1);
  const std::string datapath = DataDirectory(words[0]);
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": no clients to list");
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(datapath));
  Value settings = Value::NewDict();
  settings.DictSet(Value::Text(std::string(clients::kListModeSetting)), Value::Text(mode));
  edict.DictSet(Value::Text("SETTINGS"), settings);
  clients::SetEdict(edict);
  for (const std::string& line : clients::makeClist({}, proto ? 1 : 0))
    std::cout << EscapeControls(line) << "\n";
  return 0;
}

}  // namespace velmora::data
