/*
 * Checks the code name and entry values of a new client and writes its client file.
 * ExistingCodeNames supplies the lower-case names that the typing check and the final refusal
 * compare with, while ExistingClientDirectory looks on disk for clients the list does not show.
 * CreateNewClientEntry then makes the directory, fills the dictionary and puts the file in place,
 * undoing its own directory when a file error stops it. Names are compared with ASCII letter case
 * ignored throughout.
 */
#include "clients/creation.h"

#include <algorithm>
#include <cctype>

#include "clients/error.h"
#include "clients/guid.h"
#include "common/number_text.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmora::clients {

namespace {

constexpr size_t kLineCodeWidth = 32;  // the code-name column of a client line

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCodeNameCharacter(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-'; }

// The length of the UTF-8 character that starts with byte `lead`; 1 for a
// byte that starts none, so any bytes advance.
size_t CharacterLength(std::string_view s, size_t at) {
  // `at` must lie inside `s`. The result is at least 1, which is what lets the loops of
  // CutFullName and FullNameCharacters end.
  unsigned char lead = static_cast<unsigned char>(s[at]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + n > s.size()) return 1;
  // A lead byte without its continuation bytes counts alone: E9 followed by "r" looks like a
  // three-byte character but gives 1.
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
  return n;
}


}  // namespace

// ---- Code names -----------------------------------------------------------------

std::vector<std::string> ExistingCodeNames(const std::vector<std::string>& client_lines) {
  std::vector<std::string> names;
  names.reserve(client_lines.size());
  // Expects client lines, where the code name comes first; a protocol line would yield its class
  // code as part of the name. The order is kept, so a position in the result is also a position in
  // the list.
  for (const std::string& line : client_lines)
    names.push_back(AsciiLower(Trim(std::string_view(line).substr(0, kLineCodeWidth))));
  return names;
}

std::optional<std::string> CodeNameProblem(std::string_view text) {
  // Must come first, since the next check reads text[0]. The later checks go from specific to
  // general, so a blank gets its own message and not the one about characters.
  if (text.empty()) return "it is empty";
  if (!IsAsciiLetter(text[0])) return "it must start with a letter (A-Z, a-z)";
  if (text.find(' ') != std::string_view::npos) return "it holds a blank";
  if (text.size() > kMaxCodeNameLength)
    return "it is longer than " + std::to_string(kMaxCodeNameLength) + " characters";
  if (!std::all_of(text.begin(), text.end(), IsCodeNameCharacter))
    return "it holds a character other than a letter, a digit, \"_\" or \"-\"";
  try {
    CheckCodeName(text);  // what is left: device names
  } catch (const Error&) {
    return "it is a Windows device name (CON, NUL, COM1, ...)";
  }
  return std::nullopt;
}

// Gives whether the name can be used and, when there are names to compare, the list position to
// show. `existing` must be sorted as the chooser sorts it. With {"adams", "baker", "brown"}, "br"
// gives true and 2, while "Baker" gives false and 1.
CodeNameState CheckTypedCodeName(std::string_view text, const std::vector<std::string>& existing) {
  const bool broken = CodeNameProblem(text).has_value();
  if (broken || existing.empty()) return {!broken, std::nullopt};
  const std::string lower = AsciiLower(text);
  auto found = std::find_if(existing.begin(), existing.end(), [&](const std::string& name) {
    // Compares only as many characters as were typed, so the search stops at the first name that
    // starts with the text or sorts after it. An exact match sorts before longer names with the
    // same start, so testing the found name alone is enough.
    return std::string_view(name).substr(0, lower.size()) >= lower;
  });
  // Text that sorts after every name points at the last one; the list is not empty here, so the
  // subtraction cannot wrap.
  if (found == existing.end()) return {true, existing.size() - 1};
  return {*found != lower, static_cast<size_t>(found - existing.begin())};
}

std::optional<std::string> CodeNameRefusal(std::string_view text,
                                           const std::vector<std::string>& existing) {
  std::string_view code = Trim(text);
  if (std::optional<std::string> problem = CodeNameProblem(code)) return problem;
  // Searches the whole list, so unlike CheckTypedCodeName it does not depend on the order.
  if (std::find(existing.begin(), existing.end(), AsciiLower(code)) != existing.end())
    return "a client of that code name exists already";
  return std::nullopt;
}

std::optional<std::string> AcceptCodeName(std::string_view text,
                                          const std::vector<std::string>& existing) {
  if (CodeNameRefusal(text, existing)) return std::nullopt;
  // Trimmed as in the refusal check, with the letter case as typed.
  return std::string(Trim(text));
}

namespace {

// A directory that holds nothing, or only the client file's temporary
// sibling: what a creation stopped before its client file was in place (a
// crash, a killed program) leaves. It is no client's, so a new one may take
// it over (CreateNewClientEntry keeps an existing directory and replaces the
// sibling).
bool LeftByAnInterruptedCreation(const std::string& dir) {
  // Built from the same suffix that CreateNewClientEntry passes to ReplaceFile; the two must agree
  // or leftovers are no longer recognised.
  const std::string sibling = "CLIENT." + std::string(kClientFileSuffix);
  try {
    if (!platform::Fs().IsDirectory(dir)) return false;
    for (const platform::DirEntry& e : platform::Fs().ListDirectory(dir))
      if (e.is_directory || !AsciiIEquals(e.name, sibling)) return false;
    return true;
  } catch (const platform::FileError&) {
    // A directory that cannot be read counts as taken, so its name is refused and nothing in it is
    // touched.
    return false;
  }
}

}  // namespace

std::optional<std::string> ExistingClientDirectory(const Edict& edict, std::string_view code) {
  // Throws clients::Error for a bad name before it becomes part of a path.
  CheckCodeName(code);
  const std::string data = DataPath(edict);
  // The platform finds a name letter case aside, as Windows does.
  const std::string dir = platform::JoinPath(data, code);
  if (!platform::Fs().Exists(dir)) return std::nullopt;
  if (LeftByAnInterruptedCreation(dir)) return std::nullopt;
  // Named as the directory spells it, for the message.
  try {
    for (const platform::DirEntry& e : platform::Fs().ListDirectory(data))
      if (AsciiIEquals(e.name, code)) return platform::JoinPath(data, e.name);
  } catch (const platform::FileError&) {
  }
  // Reached when the listing fails or shows no matching name; the path then has the spelling of
  // `code`.
  return dir;
}

std::string ExistingDirectoryMessage(const std::string& path) {
  return DisplayText(path) +
         " exists already (a hidden client, a client missing from the client list, or left "
         "over): choose another code name.";
}

// ---- Entry values -------------------------------------------------------------------

std::string CutFullName(std::string_view typed) {
  size_t at = 0;
  for (size_t n = 0; n < kFullNameLength && at < typed.size(); ++n) at += CharacterLength(typed, at);
  return std::string(typed.substr(0, at));
}

size_t FullNameCharacters(std::string_view typed) {
  size_t n = 0;
  // Counts by the same steps as CutFullName, so a count above kFullNameLength means that the cut
  // would shorten the text.
  for (size_t at = 0; at < typed.size(); at += CharacterLength(typed, at)) ++n;
  return n;
}

std::string SexDefaultButton(const std::optional<std::string>& bsex) {
  if (bsex == "M") return std::string(kSexButtons[0]);
  if (bsex == "F") return std::string(kSexButtons[1]);
  // No value, an empty one and anything but a capital "M" or "F" end up here.
  return std::string(kSexButtons[2]);
}

std::string SexFromButton(std::string_view button) { return std::string(button.substr(0, 1)); }

// ---- The client file ----------------------------------------------------------------------

ConfigDict CreateNewClientEntry(std::string_view id, std::string_view full, std::string_view dob,
                                std::string_view bsex, const Edict& edict,
                                const std::optional<std::string>& remark) {
  const std::string path = ClientFilePath(edict, id);  // checks the code name
  const std::string dir = platform::JoinPath(DataPath(edict), id);
  platform::FileSystem& fs = platform::Fs();
  // An existing client file is never replaced: it is another client's.
  if (fs.Exists(path))
    throw Error("Client " + DisplayText(id) + " not created: " + DisplayText(path) +
                " exists already");
  // The directory; one that exists is kept.
  bool made_directory = false;
  try {
    // Tries first and looks afterwards: a failure is accepted when the directory is there.
    // `made_directory` then stays false, so the clean-up below leaves a directory that this call
    // did not make.
    fs.MakeDirectory(dir);
    made_directory = true;
  } catch (const platform::FileError& e) {
    if (!fs.IsDirectory(dir))
      throw platform::FileError(dir, e.error_number(),
                                "The client directory " + DisplayText(dir) +
                                    " cannot be created: " + e.what());
  }
  ConfigDict client;
  client.Set("client.clientid", std::string(id));
  client.Set("client.fullname", std::string(full));
  client.Set("client.dateofbirth", std::string(dob));
  client.Set("client.biologicalsex", std::string(bsex));
  client.Set("Info.OriginDate", std::string(kOriginDate));
  // An empty remark is left out, whereas the four client fields above are stored even when empty.
  // The GUID key is likewise missing when xconvert gives nothing.
  if (remark && !remark->empty()) client.Set("Info.Remark", *remark);
  if (std::optional<std::string> guid = xconvert(getGUID())) client.Set("client.xguid", *guid);
  try {
    // The whole text is built in memory first, so the client file's path is not touched until the
    // content is complete.
    platform::StringFile out;
    ini::WriteConfigFD(out, client);
    platform::ReplaceFile(path, out.text, kClientFileSuffix);
  } catch (const platform::FileError&) {
    // A directory made here goes again, so no empty client directory stays.
    if (made_directory) {
      // Errors while cleaning up are swallowed, so the caller gets the error that stopped the
      // write, passed on by the `throw` below.
      try {
        if (fs.Exists(path)) fs.Remove(path);
        fs.Remove(dir);
      } catch (const platform::FileError&) {
      }
    }
    throw;
  }
  return client;
}

// ---- Display ------------------------------------------------------------------------

std::string birthday(const std::optional<std::string>& dob) {
  if (!dob || dob->empty()) return "";
  std::vector<std::string> parts = Split(*dob, '/');
  // The year is not used, so "3/14" is enough; "3/14/1960" gives months[3], a space and the day
  // text.
  if (parts.size() < 2) return "";
  std::optional<std::string> month = WholeNumberText(parts[0]);
  std::optional<std::string> day = WholeNumberText(parts[1]);
  if (!month || !day || month->size() > 2) return "";
  // A failed parse becomes -1 and is caught by the range check. The number indexes `months`
  // directly, with no one subtracted.
  const int64_t number = ParseWholeNumber(*month).value_or(-1);
  if (number < 0 || number >= static_cast<int64_t>(months.size())) return "";
  return std::string(months[static_cast<size_t>(number)]) + " " + *day;
}

}  // namespace velmora::clients
