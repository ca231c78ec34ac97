// Creation and editing of clients, without windows: the code-name checks of
// the new-client prompt, the entry values, the client file of a new client,
// and the display of a date of birth. The prompts that use them are in
// clients/gui/creation_dialogs.h; velmora-data's `clients new` calls the
// same checks.
//
//   std::vector<std::string> existing = ExistingCodeNames(makeClist({}, 0));
//   CodeNameState s = CheckTypedCodeName("jd", existing);  // valid, scroll to "jdoe"
//   std::optional<std::string> id = AcceptCodeName(" kim", existing);  // "kim"
//   ConfigDict written = CreateNewClientEntry("kim", "Kim Lee", "3/7/85", "F", edict);
//   birthday("03/07/1985") == "Mar 7"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

inline constexpr std::string_view kCreateClientTitle = "Creating a new client...";
inline constexpr size_t kMaxCodeNameLength = 31;
inline constexpr size_t kFullNameLength = 63;
inline constexpr std::string_view kOriginDate = "yyyymmdd";

// Month texts for month numbers 0 (unknown) to 12.
inline constexpr std::array<std::string_view, 13> months = {
    "Unk", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The biological-sex values and the buttons that give them.
inline constexpr std::array<std::string_view, 3> kSexButtons = {"Male", "Female", "Unspecified"};

// --- Code names ----------------------------------------------------------------

// The existing code names of client lines (makeClist without classes): the
// first 32 characters of each line, trimmed and lower-cased, in line order.
std::vector<std::string> ExistingCodeNames(const std::vector<std::string>& client_lines);

// Why `text`, exactly as it stands, is no code name: it is empty, does not
// start with an ASCII letter, holds a blank, is longer than 31 characters,
// holds a character other than an ASCII letter, digit, "_" or "-", or is a
// Windows device name (CON, NUL, COM1...). Nothing when it is a code name.
std::optional<std::string> CodeNameProblem(std::string_view text);

// The keystroke check's verdict on the field text.
struct CodeNameState {
  bool valid = false;
  // The position in `existing` the client list scrolls to; nothing when the
  // text breaks a rule of CodeNameProblem or there are no existing names.
  std::optional<size_t> scroll_to;
};

// The keystroke check: invalid when CodeNameProblem finds a fault (no
// scroll); otherwise the list scrolls to the first existing name that, cut
// to the text's length, is equal to or greater than the lower-cased text (the
// last name when none is), and the text is invalid when that name equals it.
// `existing` is sorted, as ExistingCodeNames gives it.
CodeNameState CheckTypedCodeName(std::string_view text, const std::vector<std::string>& existing);

// The OK check: the text trimmed of blanks when it passes CodeNameProblem
// and its lower-cased form is not among `existing`; nothing otherwise.
std::optional<std::string> AcceptCodeName(std::string_view text,
                                          const std::vector<std::string>& existing);

// Why the OK check refuses `text`; nothing when it accepts it.
std::optional<std::string> CodeNameRefusal(std::string_view text,
                                           const std::vector<std::string>& existing);

// The path text of what already stands in the data directory under the
// code name `code` (a directory or a file, letter case aside: a sham client,
// a client missing from a stale index, a leftover), or nothing; spelled as
// the data directory's listing spells it. A new client of that name would
// take over its files, so creation refuses it. A directory left by an
// interrupted creation (empty, or holding only the "CLIENT.$$" file) is no
// client's: it gives nothing, and creation takes it over. Throws
// clients::Error for a
// code name that CheckCodeName refuses and without DATAPATH.
std::optional<std::string> ExistingClientDirectory(const Edict& edict, std::string_view code);

// The message that refuses a new client whose directory `path` exists.
std::string ExistingDirectoryMessage(const std::string& path);

// --- Entry values ------------------------------------------------------------------

// The full name as stored: the first 63 characters of `typed` (UTF-8
// characters; bytes that are not UTF-8 count one each), not trimmed.
std::string CutFullName(std::string_view typed);

// The number of characters of `typed` as CutFullName counts them.
size_t FullNameCharacters(std::string_view typed);

// The line under the full-name field once it holds kFullNameLength characters.
inline constexpr std::string_view kFullNameLimitNote = "A full name has at most 63 characters: no more can be typed.";

// The button that a starting value makes the default: "Male" for "M",
// "Female" for "F", "Unspecified" for anything else and for nothing.
std::string SexDefaultButton(const std::optional<std::string>& bsex);

// The value a sex button gives: its first letter ("M", "F", "U").
std::string SexFromButton(std::string_view button);

// --- The client file ------------------------------------------------------------------

// Makes the client directory DATAPATH\<id> (an existing one is kept) and
// writes its CLIENT. through the "$$" sibling, never in place, with
// client.clientid, client.fullname, client.dateofbirth,
// client.biologicalsex, Info.OriginDate "yyyymmdd", Info.Remark (when
// `remark` is given and not empty) and client.xguid (a new compressed
// GUID). Returns that dictionary.
// Throws clients::Error for a code name that CheckCodeName refuses and
// when the directory holds a client file already (it is never replaced);
// platform::FileError when the file cannot be written: a directory made
// here is removed again, so no half-made client is left for a scan to list.
ConfigDict CreateNewClientEntry(std::string_view id, std::string_view full, std::string_view dob,
                                std::string_view bsex, const Edict& edict,
                                const std::optional<std::string>& remark = std::nullopt);

// --- Display -----------------------------------------------------------------------

// Month and day of a stored date of birth for display: "03/07/1985" gives
// "Mar 7", "0/15/2001" "Unk 15". The empty text for nothing, the empty text,
// a text with fewer than two "/" parts, a part that is no whole number
// (blanks around it allowed) and a month number outside 0 to 12.
std::string birthday(const std::optional<std::string>& dob);

}  // namespace velmora::clients
