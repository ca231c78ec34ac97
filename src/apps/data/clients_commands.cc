// velmora-data guid compress, guid expand, clients scan, clients index,
// clients new, birthday, date check.
#include <iostream>

#include "apps/data/cli.h"
#include "clients/client_lines.h"
#include "clients/creation.h"
#include "clients/guid.h"
#include "clients/store.h"
#include "common/text.h"
#include "common/validators.h"
#include "platform/file_system.h"

namespace velmora::data {

namespace {

// Holds the data directory and nothing else; there is no SETTINGS entry, so a caller that needs a
// list mode must add one.
clients::Edict EdictFor(const std::string& datapath) {
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(datapath));
  return edict;
}

void PrintIndex(const clients::ClientIndex& index) {
  PrintJson(ValueToJson(clients::IndexToValue(index)));
}

}  // namespace

// Taking the two lists empties them; the results are dropped on purpose, so that the next report
// covers only what is scanned from here on.
void ClearScanProblems() {
  clients::TakeUnparsableClientFiles();
  clients::TakeUnreadableClientDirs();
}

bool ReportScanProblems() {
  for (const std::string& problem : clients::TakeUnparsableClientFiles())
    std::cerr << "velmora-data: " << TerminalText(problem) << "\n";
  const std::vector<std::string> unreadable = clients::TakeUnreadableClientDirs();
  for (const std::string& problem : unreadable) std::cerr << "velmora-data: " << TerminalText(problem) << "\n";
  // Only unreadable directories count for the result. A client file that could not be parsed is
  // named on stderr, but the listing still goes out with exit status 0.
  return !unreadable.empty();
}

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

int RunClientsScan(const CommandLine& line) {
  ExpectArgs(line.words, 1, 1);
  const std::string datapath = DataDirectory(line.words[0]);
  // A failing command prints nothing on standard output.
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": the index is empty");
  clients::Edict edict = EdictFor(datapath);
  ClearScanProblems();
  // The last argument is 1 by default and 0 with --sham.
  clients::ClientIndex index = clients::makeCDlist({}, edict, std::nullopt, line.Has("--sham") ? 0 : 1);
  // The report comes before the index is printed, so an incomplete scan leaves standard output
  // empty.
  if (ReportScanProblems()) return 1;
  PrintIndex(index);
  return 0;
}

int RunClientsIndex(const CommandLine& line) {
  ExpectArgs(line.words, 1, 1);
  // Options are counted as given, so repeating the same flag, as in --rebuild --rebuild, is
  // refused too.
  if (line.options.size() > 1) throw UsageError("give at most one of --rebuild and --drop");
  const std::string datapath = DataDirectory(line.words[0]);
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": no index to read or write");
  clients::Edict edict = EdictFor(datapath);
  ClearScanProblems();
  if (!line.options.empty()) {
    const std::string& flag = line.options[0].first;
    try {
      // The flag decides the last argument: true for --rebuild, false for --drop.
      clients::NewClientIndexNeeded({}, edict, flag == "--rebuild");
    } catch (const platform::FileError&) {
      // A rebuild that could not read every client directory wrote no index.
      if (ReportScanProblems()) return 1;
      // With no unreadable directory to blame, the file error has another cause and goes on to the
      // caller with its own message.
      throw;
    }
    if (flag == "--drop") return 0;
  }
  // Reached without a flag and after a rebuild, so --rebuild also prints the index; --drop has
  // already returned.
  clients::ClientIndex index = clients::_loadCdict({}, edict);
  if (ReportScanProblems()) return 1;
  PrintIndex(index);
  return 0;
}

int RunClientsNew(const CommandLine& line) {
  ExpectArgs(line.words, 2, 2);
  // A missing option is a usage error (exit 2), while an option given with an unacceptable value
  // fails further down with exit 1.
  for (const char* required : {"--full", "--dob", "--sex"})
    if (!line.Has(required)) throw UsageError(std::string("missing ") + required);
  const std::string datapath = DataDirectory(line.words[0]);
  if (!platform::Fs().IsDirectory(datapath))
    throw std::runtime_error("no data directory " + datapath + ": no client created");
  clients::Edict edict = EdictFor(datapath);
  // makeClist below is called without an edict, so the environment has to be set before the
  // existing code names can be listed.
  clients::SetEdict(edict);
  // The prompts' checks, in their order: code name, date of birth, sex.
  const std::string& id = line.words[1];
  const std::vector<std::string> existing = clients::ExistingCodeNames(clients::makeClist({}, 0));
  if (std::optional<std::string> refusal = clients::CodeNameRefusal(id, existing))
    throw std::runtime_error("code-name check: \"" + DisplayText(id) + "\" is refused: " + *refusal);
  // The check above sees the word as typed; from here on the trimmed form is used, both to look
  // for an existing directory and to create the entry.
  const std::string code(Trim(id));
  if (std::optional<std::string> dir = clients::ExistingClientDirectory(edict, code))
    throw std::runtime_error("code-name check: " + clients::ExistingDirectoryMessage(*dir));
  const std::string dob = line.Value("--dob").value_or("");
  // A partial date is refused like a malformed one, since nobody is there to finish typing it.
  if (ValidateDate(dob) != Validity::kValid)
    throw std::runtime_error("date check: \"" + DisplayText(dob) +
                             "\" is not a date as month/day/year");
  const std::string sex = line.Value("--sex").value_or("");
  // The comparison is exact, so a lower-case "m" is refused.
  if (sex != "M" && sex != "F" && sex != "U")
    throw std::runtime_error("biological sex \"" + DisplayText(sex) + "\" is none of M, F and U");
  const std::optional<std::string> remark = line.Value("--remark");
  const std::string full = clients::CutFullName(line.Value("--full").value_or(""));
  // This is the first step that creates anything for the client; every check has to stay above it,
  // so that a refusal leaves no half-made entry behind.
  ConfigDict written = clients::CreateNewClientEntry(code, full, dob, sex, edict, remark);
  // The same call as --drop makes, needed because an index built earlier does not know the new
  // client.
  clients::NewClientIndexNeeded({}, edict, false);
  PrintConfigDict(written);
  return 0;
}

int RunBirthday(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::cout << clients::birthday(args[0]) << "\n";
  return 0;
}

int RunDateCheck(const Args& args) {
  ExpectArgs(args, 1, 1);
  // The two failing answers are kept apart: kPartial prints "invalid" and kError prints "refused".
  // The exit status is 0 for all three, so a script has to read the word.
  switch (ValidateDate(args[0])) {
    case Validity::kValid: std::cout << "valid\n"; break;
    case Validity::kPartial: std::cout << "invalid\n"; break;
    case Validity::kError: std::cout << "refused\n"; break;
  }
  return 0;
}

}  // namespace velmora::data
