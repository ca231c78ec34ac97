// velmora-data: the command-line face of the shared modules.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "apps/data/cli.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/system.h"

namespace velmora::data {

// The table is a function-local static, built on the first call and then handed out by reference,
// so the pointers that Find returns into it stay valid until the program ends. Lookup, usage
// texts, option parsing and dispatch all read these rows, so a new subcommand needs only a row
// here. Rows whose handler takes plain words go through OverWords and have an empty flag list;
// handlers that read options receive the CommandLine itself.
const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> kTable = {
      {{"number"}, "TEXT", "the number text form of a decimal number", {}, OverWords<RunNumber>},
      {{"guid", "new"}, "", "a new GUID in registry form", {}, OverWords<RunGuidNew>},
      {{"ini", "read"}, "FILE", "LoadConfig: an INI file as ConfigDict JSON", {}, OverWords<RunIniRead>},
      {{"ini", "read-string"}, "FILE", "LoadConfigString of a file's bytes", {}, OverWords<RunIniReadString>},
      {{"ini", "read-single"}, "FILE", "LoadSingleConfig: a file of option lines", {}, OverWords<RunIniReadSingle>},
      {{"ini", "write"}, "DICT.json [--old FILE] [--sort S]", "WriteConfigFD to stdout (merged into FILE's lines with --old)",
       {{"--old", "a value"}, {"--sort", "a value"}}, RunIniWrite},
      {{"ini", "replace"}, "DICT.json FILE [--sort S]", "WriteConfig: rewrite FILE through the $$ and X names",
       {{"--sort", "a value"}}, RunIniReplace},
      {{"pickle"}, "FILE", "decode any pickle that the system accepts (value JSON)", {}, OverWords<RunPickle>},
      {{"guid", "compress"}, "TEXT", "the compressed form (26 symbols) of a GUID", {}, OverWords<RunGuidCompress>},
      {{"guid", "expand"}, "TEXT", "the GUID text of a compressed GUID", {}, OverWords<RunGuidExpand>},
      {{"clients", "scan"}, "DATADIR [--sham]", "makeCDlist: scan the client directories (live, or sham with --sham) and print the index as value JSON; clients without a GUID get one (their files and the index rewritten)",
       {{"--sham"}}, RunClientsScan},
      {{"clients", "index"}, "DATADIR [--rebuild | --drop]", "_loadCdict: the cached client index as value JSON, built when missing; --rebuild rewrites it first, --drop deletes it",
       {{"--rebuild"}, {"--drop"}}, RunClientsIndex},
      {{"clients", "lines"}, "DATADIR [--proto] [--mode MODE]", "makeClist: the client chooser's lines over DATADIR's index (built when missing), names masked with HipSelect = MODE (default All), one class per line with --proto; control characters shown as \\xNN",
       {{"--proto"}, {"--mode", "a value"}}, RunClientsLines},
      {{"clients", "new"}, "DATADIR ID --full TEXT --dob TEXT --sex M|F|U [--remark TEXT]", "CreateNewClientEntry after the new-client prompts' checks (code name against DATADIR's index, built when missing; date of birth; sex); the full name cut to 63 characters; the index dropped; prints the dictionary written as ConfigDict JSON",
       {{"--full", "a value"}, {"--dob", "a value"}, {"--sex", "a value"}, {"--remark", "a value"}}, RunClientsNew},
      {{"birthday"}, "TEXT", "birthday: month and day of a date of birth for display (Mar 7), or an empty line", {}, OverWords<RunBirthday>},
      {{"date", "check"}, "TEXT", "the date-of-birth field's check on TEXT (month/day/year): valid, invalid (kept, pink) or refused (the keystroke is refused)", {}, OverWords<RunDateCheck>},
      {{"mask"}, "MODE FULLNAME GUID", "HIPAAstring: the displayed name of FULLNAME under the masking MODE", {}, OverWords<RunMask>},
      {{"font", "parse"}, "TEXT", "the value of a font literal, as value JSON", {}, OverWords<RunFontParse>},
      {{"font", "print"}, "VALUE.json", "the font literal of a value given as value JSON", {}, OverWords<RunFontPrint>},
      {{"prefs", "dict"}, "SCHEMA PREFDIR [--deffilebase DIR] [--allowextra] [--no-bridge] [--mergeold N]", "PrefsDict: the settings dictionary of a schema (value JSON)",
       {{"--deffilebase", "a value"}, {"--allowextra"}, {"--no-bridge"}, {"--mergeold", "a value"}}, RunPrefsDict},
      {{"env"}, "[PROGPATH]", "ReadSomeEnvSettings: the settings editor's environment dictionary (default C:\\Velmora)", {}, OverWords<RunEnv>},
      {{"layouts", "list"}, "[--ldict FILE]", "layout_list, one entry per line, then --, then stagefile_list (after MakeLayoutLists of the JSON object in FILE, code to description, when given)",
       {{"--ldict", "a file"}}, RunLayoutsList},
      {{"layouts", "code"}, "POS [--ldict FILE]", "GetLayoutCode: the code at position POS (from 0; negative from the end), or every code for ALL",
       {{"--ldict", "a file"}}, RunLayoutsCode},
      {{"layouts", "title"}, "CODE [--entire] [--ldict FILE]", "GetLayoutTitle: the title of a layout code (5??? when unknown)",
       {{"--entire"}, {"--ldict", "a file"}}, RunLayoutsTitle},
      {{"layouts", "buttons"}, "PROGPATH PCODE [--ldict FILE]", "the layout choice's button texts for class PCODE of the installation at PROGPATH; none: and the code returned when no layout is installed",
       {{"--ldict", "a file"}}, RunLayoutsButtons},
      {{"demo"}, "ROOT", "create the demo installation in ROOT (standing for C:\\Velmora); ROOT must be empty or new", {}, OverWords<RunDemo>},
  };
  return kTable;
}

void PrintJson(const OrderedJson& json) { std::cout << json.dump() << "\n"; }
void PrintConfigDict(const ConfigDict& dict) { std::cout << ConfigDictJsonText(dict) << "\n"; }

// Both bounds are inclusive: (args, 0, 1) accepts no word or one. The UsageError thrown here is
// what makes main print the subcommand's usage line and exit with 2 instead of 1.
void ExpectArgs(const Args& args, size_t min, size_t max) {
  if (args.size() < min) throw UsageError("missing argument");
  if (args.size() > max) throw UsageError("too many arguments");
}

// ParseCommandLine adds one entry per occurrence, so a repeated flag is simply found at its first
// one.
bool CommandLine::Has(std::string_view name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

// The loop runs on after a match so that the last occurrence wins: --mode A --mode B gives B. An
// absent option gives nullopt, whereas a flag that takes no value gives an empty string, so
// callers can tell the two apart.
std::optional<std::string> CommandLine::Value(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& option : options)
    if (option.first == name) value = option.second;
  return value;
}

// Splits the words after the subcommand into plain words and options, which may be mixed; each
// group keeps its order. For "layouts code -1 --ldict f" the input is -1, --ldict, f, giving the
// words {-1} and the option (--ldict, f). The single dash of -1 doesn't make it an option, which
// lets positions be negative.
CommandLine ParseCommandLine(const Args& args, const std::vector<Flag>& flags) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A subcommand that declares no flags gets its words untouched, so a text argument starting
    // with "--" reaches the handler instead of being refused as an unknown option.
    if (flags.empty() || !word.starts_with("--")) {
      line.words.push_back(word);
      continue;
    }
    const Flag* flag = nullptr;
    // Names must match whole: --mode=All is not --mode and ends as an unknown option.
    for (const Flag& f : flags)
      if (f.name == word) flag = &f;
    if (flag == nullptr) throw UsageError("unknown option " + word);
    std::string value;
    // A flag's value text does two jobs: when not empty it says that a value must follow, and it
    // completes the error, as in "--ldict needs a file".
    if (!flag->value.empty()) {
      if (i + 1 == args.size()) throw UsageError(word + " needs " + std::string(flag->value));
      // The next word is consumed whatever it looks like, so in "--old --sort" the second word is
      // the value of --old. Advancing i here keeps the loop from reading it again as a word or
      // option.
      value = args[++i];
    }
    line.options.emplace_back(word, std::move(value));
  }
  return line;
}

std::string DataDirectory(std::string text) {
  // Trailing separators of either kind go, but a root keeps its own: "/" is protected by the
  // length test and "C:\" by the three-character test, since a bare "C:" means the current
  // directory of that drive on Windows. "D:\data\\" becomes "D:\data".
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/') &&
         !(text.size() == 3 && text[1] == ':'))
    text.pop_back();
  return text;
}

namespace {

std::string UsageLine(const Subcommand& s) {
  std::string line = "velmora-data";
  for (const auto& w : s.words) line += " " + w;
  if (!s.usage.empty()) line += " " + s.usage;
  return line;
}

// The stream is a parameter because requested help belongs on stdout, while the same text after a
// mistake goes to stderr.
void PrintUsage(std::ostream& out) {
  out << "Usage: velmora-data SUBCOMMAND [ARGS...]\n"
         "Reads, checks and writes the suite's data with the rules the GUI uses.\n\n";
  for (const auto& s : Subcommands()) out << "  " << UsageLine(s) << "\n      " << s.about << "\n";
  out << "\nEach subcommand takes --help; --version prints the version. Errors go to stderr;\n"
         "exit 1 on failure, 2 on misuse.\n";
}

// A group's usage: its subcommands ("velmora-data clients --help").
void PrintGroupUsage(std::ostream& out, const std::string& group) {
  out << "Usage: velmora-data " << group << " SUBCOMMAND [ARGS...]\n";
  for (const auto& s : Subcommands())
    if (s.words.size() > 1 && s.words[0] == group) out << "  " << UsageLine(s) << "\n      " << s.about << "\n";
  out << "\nEach subcommand takes --help.\n";
}

// Whether `word` is the first word of subcommands of two or more words.
bool IsGroup(const std::string& word) {
  for (const auto& s : Subcommands())
    if (s.words.size() > 1 && s.words[0] == word) return true;
  return false;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The subcommand whose words start `args`, longest first.
const Subcommand* Find(const Args& args) {
  // The table's order doesn't matter for overlapping names, because a longer match replaces a
  // shorter one; between equal lengths the earlier row stays.
  const Subcommand* best = nullptr;
  for (const auto& s : Subcommands()) {
    // Without this test the comparison below would read past the end of args when the user typed
    // fewer words than the row has.
    if (args.size() < s.words.size()) continue;
    bool match = true;
    for (size_t i = 0; i < s.words.size(); ++i) match = match && args[i] == s.words[i];
    if (match && (best == nullptr || s.words.size() > best->words.size())) best = &s;
  }
  return best;
}

}  // namespace
}  // namespace velmora::data

int main(int argc, char** argv) {
  using namespace velmora::data;
  using velmora::OneLineMessage;
  using velmora::TerminalText;
  // Comes before the argument vectors below are allocated.
  velmora::platform::SetUpAllocator();
  const std::vector<std::string> words = velmora::platform::ProgramArguments(argc, argv);
  Args args(words.begin(), words.end());
  // An empty command line counts as misuse, hence stderr and status 2, unlike --help with the same
  // text.
  if (args.empty()) {
    PrintUsage(std::cerr);
    return 2;
  }
  if (IsHelp(args[0])) {
    PrintUsage(std::cout);
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "velmora-data " << velmora::kVersion << "\n";
    return 0;
  }
  const Subcommand* sub = Find(args);
  // Reached for a group only when no full subcommand matched, so "clients scan" never gets here,
  // but "clients" and "clients foo" do.
  if (sub == nullptr && IsGroup(args[0])) {
    // A group alone or with --help: its usage; with another word: that word
    // is no subcommand of the group.
    if (args.size() > 1 && IsHelp(args[1])) {
      PrintGroupUsage(std::cout, args[0]);
      return 0;
    }
    if (args.size() == 1) std::cerr << "velmora-data: " << args[0] << ": missing subcommand\n";
    else std::cerr << "velmora-data: unknown subcommand \"" << TerminalText(args[0] + " " + args[1]) << "\"\n";
    PrintGroupUsage(std::cerr, args[0]);
    return 2;
  }
  if (sub == nullptr) {
    std::cerr << "velmora-data: unknown subcommand \"" << TerminalText(args[0]) << "\"\n";
    PrintUsage(std::cerr);
    return 2;
  }
  // Drops as many words as the matched row has: "clients scan DIR --sham" leaves DIR and --sham.
  Args rest(args.begin() + static_cast<std::ptrdiff_t>(sub->words.size()), args.end());
  // Help is sought in every remaining word before any parsing, so it is answered even when other
  // arguments are missing or wrong.
  for (const auto& a : rest) {
    if (IsHelp(a)) {
      std::cout << "Usage: " << UsageLine(*sub) << "\n" << sub->about << "\n";
      return 0;
    }
  }
  // Parsing sits inside the try because it throws UsageError too. Handlers are tried in order, so
  // the UsageError one must stay ahead of the general one to keep status 2 and the usage line.
  // Otherwise the handler's own result is the exit status.
  try {
    return sub->run(ParseCommandLine(rest, sub->flags));
  } catch (const UsageError& e) {
    std::cerr << "velmora-data: " << TerminalText(e.what()) << "\nUsage: " << UsageLine(*sub) << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "velmora-data: " << TerminalText(OneLineMessage(e.what())) << "\n";
    return 1;
  }
}
