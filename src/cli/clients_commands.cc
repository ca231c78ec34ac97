// velmora-data guid compress, guid expand, clients scan, clients index.
#include <iostream>

#include "cli/cli.h"
#include "clients/guid.h"
#include "clients/store.h"
#include "platform/file_system.h"

namespace velmora::cli {

namespace {

// The data directory argument less trailing separators: DATAPATH never ends
// in one (a drive root keeps its own).
std::string DataDirectory(std::string text) {
  // Takes one separator off per turn, so "C:\data\\" becomes "C:\data". A three-character text
  // with a colon in second place, such as "C:\", stops the loop, and so does a single character,
  // so "/" stays "/".
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/') &&
         !(text.size() == 3 && text[1] == ':'))
    text.pop_back();
  return text;
}

// DATAPATH is the single key set here, so the store works on the directory named on the command
// line.
clients::Edict EdictFor(const std::string& datapath) {
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(datapath));
  return edict;
}

void PrintIndex(const clients::ClientIndex& index) {
  PrintJson(ValueToJson(clients::IndexToValue(index)));
}

// Splits `args` into positional words and the flags among `allowed`.
std::pair<Args, std::vector<std::string>> SplitFlags(const Args& args,
                                                     std::initializer_list<const char*> allowed) {
  Args words;
  std::vector<std::string> flags;
  for (const std::string& a : args) {
    // A word with one leading dash still counts as positional, and flags may stand before or after
    // the words. A flag given twice is kept twice.
    if (!a.starts_with("--")) {
      words.push_back(a);
      continue;
    }
    bool known = false;
    for (const char* f : allowed) known = known || a == f;
    if (!known) throw UsageError("unknown option " + a);
    flags.push_back(a);
  }
  return {words, flags};
}

}  // namespace

int RunGuidCompress(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::optional<std::string> compressed = clients::xconvert(args[0]);
  if (!compressed)
    throw std::runtime_error("cannot compress \"" + args[0] +
                             "\": it holds 22 hexadecimal digits or fewer");
  std::cout << *compressed << "\n";
  return 0;
}

int RunGuidExpand(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::cout << clients::convertx(args[0]) << "\n";
  return 0;
}

int RunClientsScan(const Args& args) {
  auto [words, flags] = SplitFlags(args, {"--sham"});
  ExpectArgs(words, 1, 1);
  const std::string datapath = DataDirectory(words[0]);
  clients::Edict edict = EdictFor(datapath);
  // The last argument is 0 for a sham scan and 1 otherwise; the empty factory means that no busy
  // window opens.
  clients::ClientIndex index = clients::makeCDlist({}, edict, std::nullopt, flags.empty() ? 1 : 0);
  // Printed before the directory check, so a missing directory still gives its JSON on standard
  // output, followed by the error.
  PrintIndex(index);
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": the index is empty");
  return 0;
}

int RunClientsIndex(const Args& args) {
  auto [words, flags] = SplitFlags(args, {"--rebuild", "--drop"});
  ExpectArgs(words, 1, 1);
  // Repeats count as well: "--drop --drop" is refused too.
  if (flags.size() > 1) throw UsageError("give at most one of --rebuild and --drop");
  const std::string datapath = DataDirectory(words[0]);
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": no index to read or write");
  clients::Edict edict = EdictFor(datapath);
  if (!flags.empty()) {
    clients::NewClientIndexNeeded({}, edict, flags[0] == "--rebuild");
    // Loading builds an index that is missing, so --drop returns before the load, which could
    // otherwise write a new one.
    if (flags[0] == "--drop") return 0;
  }
  PrintIndex(clients::_loadCdict({}, edict));
  return 0;
}

}  // namespace velmora::cli
