// velmora-data mask, clients lines.
#include <iostream>

#include "apps/data/cli.h"
#include "clients/client_lines.h"
#include "clients/masking.h"
#include "clients/store.h"
#include "common/text.h"
#include "platform/file_system.h"

namespace velmora::data {

int RunMask(const Args& args) {
  ExpectArgs(args, 3, 3);
  // The first word of the command line goes in last: the words A B C reach HIPAAstring as B, C, A.
  std::cout << clients::HIPAAstring(args[1], args[2], args[0]) << "\n";
  return 0;
}

int RunClientsLines(const CommandLine& line) {
  ExpectArgs(line.words, 1, 1);
  const bool proto = line.Has("--proto");
  const std::string mode = line.Value("--mode").value_or(std::string(clients::kDefaultMode));
  const std::string datapath = DataDirectory(line.words[0]);
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": no clients to list");
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(datapath));
  Value settings = Value::NewDict();
  settings.DictSet(Value::Text(std::string(clients::kListModeSetting)), Value::Text(mode));
  edict.DictSet(Value::Text("SETTINGS"), settings);
  // makeClist below is given no edict, so the data directory and the list mode have to be in place
  // before it is called.
  clients::SetEdict(edict);
  ClearScanProblems();
  for (const std::string& text : clients::makeClist({}, proto ? 1 : 0))
    std::cout << EscapeControls(text) << "\n";
  // The lines are what the chooser would show; what a scan left out is said.
  ReportScanProblems();
  // The result of the report is dropped, so an unreadable directory leaves the exit status at 0
  // here, unlike in the scan and index commands.
  return 0;
}

}  // namespace velmora::data
