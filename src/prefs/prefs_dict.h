// The settings dictionary: every preference of every page of a schema, read
// through one typed store per page, merged into one flat dictionary; and the
// reporter `saywhy` through which the stores report invalid stored values.
//
//   IgnoreErrors(0);
//   std::optional<Value> settings = PrefsDict({
//       .deffile = "prefdict.pkl",
//       .basepath = "C:\\Velmora\\Preferences\\Settings",
//       .deffilebase = "C:\\Velmora\\BIN\\SETTINGS\\",
//       .allowextra = 1});
//   settings->DictGet(Value::Text("Client_info"));   // the client data directory
//
// `saywhy` shows its "Configuration Error" message through the message shower
// installed with SetConfigurationErrorShower: the GUI installs Tk's message
// box (prefs/gui/config_error_box.h); without one, and whenever no Tk root
// window exists, the message goes to stderr as one line.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/value.h"
#include "prefs/schema.h"
#include "prefs/user_prefs.h"

namespace velmora::prefs {

// The arguments of PrefsDict, with their defaults.
struct PrefsDictArgs {
  std::string deffile;       // file name of the schema, in the defaults directory
  std::string basepath;      // the preference directory (page files); empty: as named
  int bridgewords = 1;       // non-zero: spaces in the result's keys become underscores
  Value limitations{};       // dictionary page name -> names to lock on that page; null: none
  std::optional<std::string> deffilebase{};  // the defaults directory; null or empty: basepath
  int mergeold = 0;          // 0 none, 2 the display-mode transfer, other the old-device transfer
  int allowextra = 0;        // non-zero: the pages' extra enumeration entries are appended
  // When not null and nothing is returned, receives why (the file or decoding error).
  std::string* why_nothing = nullptr;
};

// The settings dictionary of a schema: a dictionary from preference name (a
// Unicode text; bridged unless bridgewords is 0) to the value its page's
// store holds, for every name that any page's allowed values define, pages
// visited in the schema's own order (a name on two pages takes the later
// page's value). Every page file is read, reported on and created when
// missing as UserPrefs does; mergeold transfers device settings into
// "devs.nin" as described in prefs_dict.cc.
// Returns nothing, without a message, when the schema file cannot be read or
// does not decode. Throws SchemaError for a decoded schema of the wrong shape
// (naming the page), Error for limitations that are not a dictionary of name
// sequences, and whatever a store throws (ParseError, LookupError,
// ValueError, platform::FileError).
std::optional<Value> PrefsDict(const PrefsDictArgs& args);
std::optional<Value> PrefsDict(const std::string& deffile, const std::string& basepath = "",
                               int bridgewords = 1, const Value& limitations = Value(),
                               const std::optional<std::string>& deffilebase = std::nullopt,
                               int mergeold = 0, int allowextra = 0);

// PrefsDict with mergeold 1 (the old-device transfer); no extras by default.
std::optional<Value> TransferOld(const std::string& deffile, const std::string& basepath = "",
                                 int bridgewords = 1, const Value& limitations = Value(),
                                 const std::optional<std::string>& deffilebase = std::nullopt,
                                 int allowextra = 0);

// The pieces PrefsDict and the preference editor share.

// Throws Error unless `limitations` is null or a dictionary from page name
// to a sequence of preference names.
void CheckLimitations(const Value& limitations);
// Locks the names that `limitations` lists under the page's name (its key
// from the third character on) and that the page defines: their entries
// become (type, default, comment, 1), in the page's own dictionary.
void ApplyLimitations(PageDescription& page, const Value& limitations);
// Appends the page's extra entries after the existing entries of each
// enumeration of the same name (a new sequence object for each).
void AppendExtras(PageDescription& page);
// The reporter that passes a store's report to saywhy.
Reporter StoreReporter();
// The typed store's arguments for one page: file `path`, the page's order,
// enumerations, allowed values and deprecated names, and `reporter`.
UserPrefsArgs PageStoreArgs(const std::string& path, const PageDescription& page, Reporter reporter);

// A new dictionary whose text keys have every space replaced by an underscore
// (each space separately); the values are the same objects. When two keys
// become equal, the later one's value wins (in the first one's place). Keys
// that are not texts are kept as they are. Throws Error when `dict` is not a
// dictionary.
Value BridgeWords(const Value& dict);

// The message saywhy shows: "Error in configuration\n<value> is invalid for
// <comment>\nPlease fix", the value in its text form exactly as read.
std::string ConfigurationErrorText(const Value& vrbl_value, const std::string& cmnt);
inline constexpr char kConfigurationErrorTitle[] = "Configuration Error";

// Reports an invalid stored value (the typed stores' reporter): unless
// ignore_errors is non-zero, shows ConfigurationErrorText(vrbl_value, cmnt)
// under the title "Configuration Error" and returns once the message is
// closed. `list_of_allowed` and `prefType` are not used. Never throws.
void saywhy(const Value& vrbl_value, const std::string& cmnt, const Value& list_of_allowed = Value(),
            const std::string& prefType = "");

// Sets the switch ignore_errors: while it is non-zero, saywhy shows nothing
// (invalid values still become their defaults, silently).
void IgnoreErrors(int ign);
// The switch; 0 when the program starts.
extern int ignore_errors;

// Shows one error message (title, text with line feeds) and returns once the
// user has closed it.
using ErrorMessageShower = std::function<void(const std::string& title, const std::string& text)>;

// Makes `shower` the display of saywhy's messages and returns the previous
// one; an empty shower selects PrintConfigurationError.
ErrorMessageShower SetConfigurationErrorShower(ErrorMessageShower shower);

// The display without windows: `text` on stderr as one line, each line break
// written as " / ". Never throws.
void PrintConfigurationError(const std::string& title, const std::string& text);

}  // namespace velmora::prefs
