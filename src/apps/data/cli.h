// Shared pieces of velmora-data's subcommands.
//
// A subcommand is a function over its own arguments (the words after its
// name) that prints to stdout and returns the exit status. It throws
// UsageError for a bad command line (usage printed, exit 2) and any other
// exception for a failure (one line "velmora-data: <message>", exit 1).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/data/json_out.h"

namespace velmora::data {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

// One option of a subcommand: its name and, for an option that takes the
// next word as its value, what that value is ("a value", "a file"), as the
// message "--ldict needs a file" says it.
struct Flag {
  std::string_view name;
  std::string_view value = {};
};

// A subcommand's words after its name, read once against its flags: the
// positional words in order, and the options given, in order, each with its
// value (empty for an option without one).
struct CommandLine {
  Args words;
  std::vector<std::pair<std::string, std::string>> options;

  bool Has(std::string_view name) const;
  // The value of the last `name` given; nothing when it is not given.
  std::optional<std::string> Value(std::string_view name) const;
};

// Reads `args` against `flags`: a word that starts with "--" must be one of
// them, and one that takes a value takes the next word whatever it is. With
// no flags every word is positional. Throws UsageError "unknown option
// --x" or "--mode needs a value".
CommandLine ParseCommandLine(const Args& args, const std::vector<Flag>& flags);

struct Subcommand {
  std::vector<std::string> words;  // e.g. {"ini", "read"}
  std::string usage;               // arguments after the words, e.g. "FILE"
  std::string about;               // one line
  std::vector<Flag> flags;         // its options, parsed before it runs
  int (*run)(const CommandLine& line);
};

// The run function of a subcommand without options, over its words.
template <int (*F)(const Args&)>
int OverWords(const CommandLine& line) {
  return F(line.words);
}

// Prints `json` and a newline to stdout.
void PrintJson(const OrderedJson& json);
// PrintJson(ConfigDictToJson(dict)), in time in proportion to the keys.
void PrintConfigDict(const ConfigDict& dict);
// Throws UsageError unless args.size() is within [min, max].
void ExpectArgs(const Args& args, size_t min, size_t max);
// The subcommands' table (main.cc).
const std::vector<Subcommand>& Subcommands();
// A data directory argument as DATAPATH: trailing separators dropped (it
// never ends in one), a drive root keeping its own ("D:\\").
std::string DataDirectory(std::string text);
// Forgets what earlier scans of this thread left out.
void ClearScanProblems();
// Names on stderr, one line each, every client file that the scans since
// ClearScanProblems could not parse and every client directory they could
// not read. Returns whether a directory could not be read (the listing is
// then incomplete).
bool ReportScanProblems();
// The ConfigDict JSON in the file `path`. Throws std::runtime_error naming
// the file when it cannot be read or is not an object of strings.
ConfigDict ReadDictJson(const std::string& path);

// Subcommands, one function each, grouped by module in their own files.
int RunNumber(const Args& args);
int RunGuidNew(const Args& args);
int RunIniRead(const Args& args);
int RunIniReadString(const Args& args);
int RunIniReadSingle(const Args& args);
int RunIniWrite(const CommandLine& line);
int RunIniReplace(const CommandLine& line);
int RunPickle(const Args& args);
int RunGuidCompress(const Args& args);
int RunGuidExpand(const Args& args);
int RunClientsScan(const CommandLine& line);
int RunClientsIndex(const CommandLine& line);
int RunClientsLines(const CommandLine& line);
int RunClientsNew(const CommandLine& line);
int RunBirthday(const Args& args);
int RunDateCheck(const Args& args);
int RunMask(const Args& args);
int RunFontParse(const Args& args);
int RunFontPrint(const Args& args);
int RunPrefsDict(const CommandLine& line);
int RunEnv(const Args& args);
int RunDemo(const Args& args);
int RunLayoutsList(const CommandLine& line);
int RunLayoutsCode(const CommandLine& line);
int RunLayoutsTitle(const CommandLine& line);
int RunLayoutsButtons(const CommandLine& line);

}  // namespace velmora::data
