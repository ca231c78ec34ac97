// Shared pieces of velmora-data's subcommands.
//
// A subcommand is a function over its own arguments (the words after its
// name) that prints to stdout and returns the exit status. It throws
// UsageError for a bad command line (usage printed, exit 2) and any other
// exception for a failure (one line "velmora-data: <message>", exit 1).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "apps/data/json_out.h"

namespace velmora::data {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

struct Subcommand {
  std::vector<std::string> words;  // e.g. {"ini", "read"}
  std::string usage;               // arguments after the words, e.g. "FILE"
  std::string about;               // one line
  int (*run)(const Args& args);
};

// Prints `json` and a newline to stdout.
void PrintJson(const OrderedJson& json);
// PrintJson(ConfigDictToJson(dict)), in time in proportion to the keys.
void PrintConfigDict(const ConfigDict& dict);
// Throws UsageError unless args.size() is within [min, max].
void ExpectArgs(const Args& args, size_t min, size_t max);
// The subcommands' table (main.cc).
const std::vector<Subcommand>& Subcommands();
// The ConfigDict JSON in the file `path`. Throws std::runtime_error naming
// the file when it cannot be read or is not an object of strings.
ConfigDict ReadDictJson(const std::string& path);

// Subcommands, one function each, grouped by module in their own files.
int RunNumber(const Args& args);
int RunGuidNew(const Args& args);
int RunIniRead(const Args& args);
int RunIniReadString(const Args& args);
int RunIniReadSingle(const Args& args);
int RunIniWrite(const Args& args);
int RunIniReplace(const Args& args);
int RunPickle(const Args& args);
int RunGuidCompress(const Args& args);
int RunGuidExpand(const Args& args);
int RunClientsScan(const Args& args);
int RunClientsIndex(const Args& args);
int RunClientsLines(const Args& args);
int RunClientsNew(const Args& args);
int RunBirthday(const Args& args);
int RunDateCheck(const Args& args);
int RunMask(const Args& args);
int RunFontParse(const Args& args);
int RunFontPrint(const Args& args);
int RunPrefsDict(const Args& args);
int RunEnv(const Args& args);
int RunDemo(const Args& args);
int RunLayoutsList(const Args& args);
int RunLayoutsCode(const Args& args);
int RunLayoutsTitle(const Args& args);
int RunLayoutsButtons(const Args& args);

}  // namespace velmora::data
