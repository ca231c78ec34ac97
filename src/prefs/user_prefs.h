// UserPrefs: the typed store of one preference page.
//
// A store maps every name of its allowed-values table (name -> (type, default,
// comment[, locked])) to a value. Construction fills in the defaults, reads
// the page's preference file, converts every stored text to its type, reports
// a stored value that fails its type through the reporter and keeps the
// default in its place, and writes the file when nothing could be read from
// it. The file holds one commented "name = value" block per name of `order`.
// A store without a file name keeps its values in the registry on Windows
// (registry_storage.h) and in the file "$HOME/.<class name>" elsewhere.
//
//   UserPrefs prefs({.filename = "C:\\Velmora\\Preferences\\Settings\\devs.nin",
//                    .withorder = order, .withallowedValues = allowed,
//                    .withenumValues = enums, .saywhy = reporter});
//   prefs.Get("Client info");                            // the value held
//   prefs.Set("Client info", Value::Text("D:\\Data"));   // rewrites the file
//
// Files are replaced safely: the new content is built whole first (a value
// that fails its storage conversion leaves the file untouched), then written
// to the sibling "<file>.tmp", flushed and renamed into place.
//
// Texts read from storage are Unicode text values holding the stored bytes
// unchanged. A store belongs to one thread; nothing is locked.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/hash_index.h"
#include "common/value.h"
#include "prefs/errors.h"
#include "prefs/registry_storage.h"

namespace velmora::prefs {

// Reports a stored value that fails its type: called with the value exactly as
// read, the preference's comment, the allowed entries (the enumeration of an
// "enum" preference, null when it has none; otherwise the allowed-values entry)
// and the type. The GUI shows its "Configuration Error" box, velmora-data
// prints a line; the store takes the default once the reporter returns.
using Reporter = std::function<void(const Value& value_as_read, const std::string& comment,
                                    const Value& allowed, const std::string& type)>;

// One allowed-values entry, taken apart. A store takes apart every entry of
// every page it reads, so the parts are not copied: the texts view the
// entry's fields, which it holds as a tuple (tuples are not changed once
// built; a list entry, or one whose comment is not a text, is held as a new
// tuple of its fields).
class AllowedEntry {
 public:
  // Throws Error (naming `name`) unless `entry` is a tuple or list of at
  // least three fields whose first is a text.
  AllowedEntry(std::string_view name, const Value& entry);

  std::string_view type() const { return type_; }        // first field ("string", "enum", ...)
  const Value& default_value() const { return Fields().Items()[1]; }  // exactly as given
  std::string_view comment() const { return comment_; }  // third field; lines end in line feeds
  bool locked() const { return locked_; }                // a fourth field that is non-zero
  const Value& entry() const { return entry_; }  // as given (what the reporter receives)

 private:
  const Value& Fields() const { return rebuilt_.IsNull() ? entry_ : rebuilt_; }

  Value entry_;
  // The new tuple described above; null for a tuple entry, the usual kind,
  // which is then held once (a copy of a tuple changes its count of
  // references, twice per entry of every page read).
  Value rebuilt_;
  std::string_view type_;
  std::string_view comment_;
  bool locked_ = false;
};

// The class-level values of a store; a derived class passes its own.
struct UserPrefsClass {
  std::string name = "UserPrefs";  // the class name: "$HOME/.<name>" off Windows
  Value allowedValues{};           // dictionary name -> entry; null for none
  Value order{};                   // sequence of names
  Value deprecated{};              // sequence of names that file reading skips
  Value enumValues{};              // dictionary name -> sequence of texts
  int storeOnChange = 1;
  std::string REGISTRY = "registry";  // the storage name that selects the registry
};

// The constructor's arguments, all optional. Each of the four schema fields
// replaces the class-level value when it is given and not empty.
struct UserPrefsArgs {
  std::string filename{};  // a path text; empty: getPrefsStorageName()
  Value withorder{};
  Value withallowedValues{};
  Value withenumValues{};
  Value withdeprecated{};
  Reporter saywhy{};  // empty: an invalid stored value ends the read
  // A file that cannot be created (a folder that may only be read) is left
  // uncreated instead of failing the construction; the store holds the
  // defaults and its later writes fail as they would.
  bool uncreated_is_fine = false;
};

class UserPrefs {
 public:
  using Item = std::pair<std::string, Value>;
  // A name as a byte or Unicode text value, and its value.
  using NamedValue = std::pair<Value, Value>;

  // Builds the store and runs the whole read (defaults, read, write when
  // nothing was read). Throws Error for a malformed schema field, ParseError,
  // LookupError or ValueError from reading (see readValuesFromStorage), and
  // platform::FileError or platform::RegistryError when the storage has to be
  // written and cannot be.
  explicit UserPrefs(const UserPrefsArgs& args = {});
  // What a store built with `args` holds (its Items()), moved out of it: for
  // a caller that wants the values read and not the store. The names are the
  // schema's own keys (byte or Unicode text values), not copies. Throws as the
  // constructor does.
  static std::vector<NamedValue> ReadAll(const UserPrefsArgs& args);
  virtual ~UserPrefs();
  UserPrefs(const UserPrefs&) = delete;
  UserPrefs& operator=(const UserPrefs&) = delete;

  // --- Attributes -------------------------------------------------------
  const Value& allowedValues() const { return allowed_values_; }
  const Value& enumValues() const { return enum_values_; }
  const std::vector<std::string>& order() const { return order_; }
  const std::vector<std::string>& deprecated() const { return deprecated_; }
  const std::string& REGISTRY() const { return registry_marker_; }
  // Non-zero: every Set writes the storage at once.
  int storeOnChange = 1;
  Reporter saywhy;

  // The file path text, or the registry marker.
  const std::string& storage_name() const { return storage_name_; }
  // Whether a stored value has been read into the store.
  bool read_flag() const { return read_flag_; }
  // The registry key of a registry-backed store (empty otherwise).
  const std::string& registry_key_name() const { return registry_key_name_; }
  // The allowed-values entry of `name`, or null when there is none.
  const AllowedEntry* Entry(std::string_view name) const;

  // --- Dictionary operations ---------------------------------------------
  // `order`, not the names held.
  std::vector<std::string> keys() const { return order_; }
  // The value held for `name`; throws LookupError(name) when none is held.
  const Value& Get(std::string_view name) const;
  const Value& operator[](std::string_view name) const { return Get(name); }
  // The value held for `name`, or null when none is held.
  const Value* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // Every name held (all names of allowedValues, then any other name set) with
  // its value, in that order.
  const std::vector<Item>& Items() const { return items_; }
  size_t size() const { return items_.size(); }
  // Sets the value of `name` (any name; it is added when not held), then, when
  // storeOnChange is non-zero, writes the storage as store({name}) does. The
  // value stays set when the write throws.
  void Set(const std::string& name, Value value);

  // --- Storage -------------------------------------------------------------
  // Writes the storage: a file always whole (value_names is then ignored); the
  // registry only the subkeys of value_names, or of `order` when it is empty.
  // A locked preference is written as its text form, unconverted, as it is read.
  // Throws LookupError for a name of `order` without an allowed-values entry,
  // ValueError for a value that fails its storage converter or holds a line
  // break its type cannot store, Error for a name that cannot name a registry
  // key (the storage is then unchanged), platform::FileError when the file
  // cannot be written, and platform::RegistryError (naming the key) when a
  // registry call fails; subkeys written before that call keep their values.
  void store(const std::vector<std::string>& value_names = {});
  void writeValuesToStorage(const std::vector<std::string>& value_names = {});
  // Reads the storage into the store, with store on change suspended. A
  // missing file counts as empty; one that is there but cannot be read
  // throws platform::FileError naming it (nothing is written). Throws ParseError for a line without
  // "=", LookupError for a type without a read converter (unlocked), and
  // ValueError "Could not convert ..." for an invalid stored value when there
  // is no reporter or the default is invalid too; values read before stay set.
  // From the registry: LookupError "Unknown preference <name>" for a subkey
  // that names no preference of the store, platform::RegistryError when a key
  // cannot be opened; a subkey without a default value is passed over (the
  // preference keeps its default).
  void readValuesFromStorage();
  // Sets every name of allowedValues to its default, with store on change
  // suspended.
  void initializeDefaults();
  // The storage used without a file name, as the platform places it
  // (platform::DefaultPreferenceFile): "$HOME/.<class name>" off Windows; on
  // Windows the registry marker, and the store's key becomes kRegistryKeyName.
  // Throws Error when no home directory is set.
  std::string getPrefsStorageName();
  // The file content that writing would produce now (CR LF line ends), with
  // `time_text` in the header. Throws as store() does, before any output.
  std::string FileText(const std::string& time_text) const;

  // --- Conversions -----------------------------------------------------------
  // The converters of each type ("string", "password", "text", "integer",
  // "hex", "float", "boolean", "enum", "color", "hexcolor", "font") are one
  // table inside this module; a type outside it has none.
  //
  // One stored value converted for `item`: its entry's type (a locked entry
  // reads as "string"), through the read converter. On a conversion failure
  // without a reporter: ValueError "Could not convert "<value>" to a <type> for
  // <comment>" carrying the converter's message; with a reporter: one report,
  // then the converted default (the same error when the default fails too).
  // Throws LookupError "Unknown preference <item>" for a name without an entry
  // and LookupError for a type without a read converter.
  Value convert_on_read(const std::string& item, const Value& value);
  // BooleanOf, and EnumOf over this store's enumerations (converters.h): the
  // conversions behind the "boolean" and "enum" converters.
  Value valueToBoolean(std::string_view name, const Value& value) const;
  Value valueToEnum(std::string_view name, const Value& value, int allow = 0) const;

 protected:
  // For a derived class with its own class-level values.
  UserPrefs(const UserPrefsClass& klass, const UserPrefsArgs& args);

 private:
  // A store that ReadAll builds and drops: it copies the names of order
  // only if it writes.
  struct ValuesOnly {};
  UserPrefs(ValuesOnly, const UserPrefsArgs& args);

  void Construct(const UserPrefsClass& klass, const UserPrefsArgs& args);
  void SetSchema(const Value& allowed, const Value& order, const Value& enums,
                 const Value& deprecated);
  void SetHeld(const std::string& name, Value value);
  // convert_on_read with the entry of `item` found already.
  Value ConvertOnRead(std::string_view item, const AllowedEntry& entry, const Value& value);
  // Position of `name` in allowed_, or allowed_.size().
  size_t AllowedPosition(std::string_view name) const;
  void ReadFile();
  void ReadRegistry();
  void WriteFile();
  void WriteRegistry(const std::vector<std::string>& value_names);
  // Creates the registry storage and opens the store's key, once.
  void OpenRegistryKey();
  // What a write stores for `name` (underscores read as spaces): its
  // comment, and its value's text form as its storage converter makes it.
  // Throws as store() does.
  struct Stored {
    std::string_view comment;
    std::string text;
  };
  Stored StoredForm(const std::string& name) const;
  const Value* EnumEntries(std::string_view name) const;

  const bool values_only_ = false;
  Value order_given_;  // a values-only store's order, named only when it writes
  std::string class_name_;
  std::string registry_marker_;
  Value allowed_values_;
  Value enum_values_;
  std::vector<std::string> order_;
  std::vector<std::string> deprecated_;
  // A page holds a dozen names and a store is built for every page read, so
  // the lookups are flat vectors (one allocation each) rather than maps.
  // Each name is held as the schema's key, a text value: a store is built
  // for every page read, and copying a text value copies no bytes.
  std::vector<std::pair<Value, AllowedEntry>> allowed_;
  HashIndex allowed_index_;  // allowed_'s names
  struct EnumIndexEntry {
    Value name;         // a text value
    Value entries;
    uint32_t position;  // in the schema's dictionary: the first of equal names is kept
  };
  std::vector<EnumIndexEntry> enum_index_;  // sorted by name
  std::vector<bool> deprecated_at_;  // per allowed_ position: a deprecated name, never read

  // The names of allowed_ come first, at their positions there (the
  // constructor holds them all in that order); other names set follow.
  std::vector<Item> items_;
  std::map<std::string, size_t, std::less<>> other_index_;
  // While the constructor reads: which allowed names the read has not set yet.
  std::vector<bool> unread_;

  std::string storage_name_;
  bool read_flag_ = false;
  std::string registry_key_name_;
  bool key_open_ = false;
  std::unique_ptr<RegistryStorage> registry_;
};

}  // namespace velmora::prefs
