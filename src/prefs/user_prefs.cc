#include "prefs/user_prefs.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "prefs/converters.h"
#include "prefs/font_literal.h"
#include "prefs/internal/prefs_file.h"
#include "prefs/internal/type_converters.h"

namespace velmora::prefs {

namespace {

// The type a locked preference is read and written as: text, unconverted.
constexpr std::string_view kLockedType = "string";

// Python's truth value: "given and not empty".
bool Given(const Value& v) {
  if (v.IsNull()) return false;
  if (v.IsString()) return !v.AsString().empty();
  if (v.IsSequence()) return !v.Items().empty();
  if (v.IsDict()) return !v.Dict().empty();
  return true;
}

// A preference name held in a schema value (byte or Unicode text).
std::string NameText(const Value& v) { return v.IsString() ? std::string(v.AsString()) : TextForm(v); }

// Throws as NamesOf does, without copying the names.
void CheckNames(const Value& seq, const char* what) {
  if (seq.IsNull()) return;
  if (!seq.IsSequence()) throw Error(std::string(what) + " must be a sequence of names");
  for (const Value& v : seq.Items())
    if (!v.IsString()) NameText(v);
}

std::vector<std::string> NamesOf(const Value& seq, const char* what) {
  std::vector<std::string> names;
  if (seq.IsNull()) return names;
  if (!seq.IsSequence()) throw Error(std::string(what) + " must be a sequence of names");
  names.reserve(seq.Items().size());
  for (const Value& v : seq.Items()) names.push_back(NameText(v));
  return names;
}

bool IsTruthyFlag(const Value& v) {
  if (v.IsString()) return !v.AsString().empty();
  if (v.IsNull()) return false;
  return BooleanOf(v).AsInt() != 0;
}

// Sets storeOnChange to 0 for a scope and restores it, also on an error.
class StoreOnChangeSuspended {
 public:
  explicit StoreOnChangeSuspended(int& flag) : flag_(flag), saved_(flag) { flag_ = 0; }
  ~StoreOnChangeSuspended() { flag_ = saved_; }
  StoreOnChangeSuspended(const StoreOnChangeSuspended&) = delete;
  StoreOnChangeSuspended& operator=(const StoreOnChangeSuspended&) = delete;

 private:
  int& flag_;
  int saved_;
};

}  // namespace

AllowedEntry::AllowedEntry(std::string_view name, const Value& entry) : entry_(entry) {
  if (!entry.IsSequence() || entry.Items().size() < 3 || !entry.Items()[0].IsString())
    throw Error("Invalid allowed-values entry for " + std::string(name) + ": " + FontLiteralText(entry));
  if (entry.IsList() || !entry.Items()[2].IsString()) {
    ValueVector fields(entry.Items().begin(), entry.Items().end());
    fields[2] = Value::Text(NameText(fields[2]));
    rebuilt_ = Value::Tuple(std::move(fields));
  }
  const std::span<const Value> fields = Fields().Items();
  type_ = fields[0].AsString();
  comment_ = fields[2].AsString();
  locked_ = fields.size() > 3 && IsTruthyFlag(fields[3]);
}

UserPrefs::UserPrefs(const UserPrefsArgs& args) { Construct(UserPrefsClass{}, args); }

UserPrefs::UserPrefs(const UserPrefsClass& klass, const UserPrefsArgs& args) {
  Construct(klass, args);
}

UserPrefs::~UserPrefs() = default;

std::vector<UserPrefs::NamedValue> UserPrefs::ReadAll(const UserPrefsArgs& args) {
  UserPrefs store(ValuesOnly{}, args);
  // The names go to the caller as they are: the store ends here.
  std::vector<NamedValue> all;
  all.reserve(store.items_.size());
  for (size_t i = 0; i < store.items_.size(); ++i) {
    Value name = i < store.allowed_.size() ? std::move(store.allowed_[i].first) : Value::Text(store.items_[i].first);
    all.emplace_back(std::move(name), std::move(store.items_[i].second));
  }
  return all;
}

UserPrefs::UserPrefs(ValuesOnly, const UserPrefsArgs& args) : values_only_(true) {
  Construct(UserPrefsClass{}, args);
}

void UserPrefs::Construct(const UserPrefsClass& klass, const UserPrefsArgs& args) {
  saywhy = args.saywhy;
  class_name_ = klass.name;
  registry_marker_ = klass.REGISTRY;
  storeOnChange = klass.storeOnChange;
  // Arguments given and not empty replace the class-level values.
  SetSchema(Given(args.withallowedValues) ? args.withallowedValues : klass.allowedValues,
            Given(args.withorder) ? args.withorder : klass.order,
            Given(args.withenumValues) ? args.withenumValues : klass.enumValues,
            Given(args.withdeprecated) ? args.withdeprecated : klass.deprecated);
  // The storage; a file named like the registry marker selects the registry.
  storage_name_ = args.filename.empty() ? getPrefsStorageName() : args.filename;
  if (storage_name_ == registry_marker_ && registry_key_name_.empty())
    registry_key_name_ = kRegistryKeyName;
  // Every allowed name held, the storage read, then the default wherever the
  // read set nothing (most names are read, so defaults are not copied first).
  // (A values-only store gets its names when ReadAll hands them out.)
  items_.reserve(allowed_.size());
  for (const auto& [name, entry] : allowed_)
    items_.emplace_back(values_only_ ? std::string() : std::string(name.AsString()), Value());
  unread_.assign(allowed_.size(), true);
  readValuesFromStorage();
  for (size_t i = 0; i < allowed_.size(); ++i)
    if (unread_[i]) items_[i].second = allowed_[i].second.default_value();
  unread_.clear();
  // Nothing read: the storage is created with every value.
  if (!read_flag_) {
    if (values_only_) order_ = NamesOf(order_given_, "order");
    try {
      writeValuesToStorage();
    } catch (const platform::FileError&) {
      if (!args.uncreated_is_fine) throw;
    }
  }
}

void UserPrefs::SetSchema(const Value& allowed, const Value& order, const Value& enums,
                          const Value& deprecated) {
  allowed_values_ = allowed.IsNull() ? Value::NewDict() : allowed;
  if (!allowed_values_.IsDict()) throw Error("allowed values must be a dictionary");
  // A byte and a Unicode key of one name: the first one counts, and the
  // later one is not taken apart.
  const auto& entries = allowed_values_.Dict().items();
  allowed_.reserve(entries.size());
  allowed_index_.Reserve(entries.size());
  for (const auto& [key, value] : entries) {
    Value name = key.IsString() ? key : Value::Text(TextForm(key));
    const uint32_t hash = HashBytes(name.AsString());
    if (allowed_index_.Find(hash, [&](size_t at) { return allowed_[at].first.AsString() == name.AsString(); }))
      continue;
    AllowedEntry parts(name.AsString(), value);  // its views stay valid when moved
    allowed_.emplace_back(std::move(name), std::move(parts));
    allowed_index_.Insert(hash, allowed_.size() - 1);
  }

  if (values_only_) {
    // The names are copied only if the store writes; they are checked now.
    CheckNames(order, "order");
    order_given_ = order;
  } else {
    order_ = NamesOf(order, "order");
  }
  enum_values_ = enums.IsNull() ? Value::NewDict() : enums;
  if (!enum_values_.IsDict()) throw Error("enumerations must be a dictionary");
  // By name, the first of equal names kept; a text key is held as it is (a
  // copy of a text value copies no bytes).
  enum_index_.reserve(enum_values_.Dict().size());
  for (const auto& [key, names] : enum_values_.Dict().items())
    enum_index_.push_back({key.IsString() ? key : Value::Text(NameText(key)), names,
                           static_cast<uint32_t>(enum_index_.size())});
  std::sort(enum_index_.begin(), enum_index_.end(), [](const EnumIndexEntry& x, const EnumIndexEntry& y) {
    const int by_name = x.name.AsString().compare(y.name.AsString());
    return by_name != 0 ? by_name < 0 : x.position < y.position;
  });
  enum_index_.erase(std::unique(enum_index_.begin(), enum_index_.end(),
                                [](const EnumIndexEntry& x, const EnumIndexEntry& y) {
                                  return x.name.AsString() == y.name.AsString();
                                }),
                    enum_index_.end());
  deprecated_ = NamesOf(deprecated, "deprecated names");
  deprecated_at_.assign(allowed_.size(), false);
  for (const std::string& name : deprecated_)
    if (size_t at = AllowedPosition(name); at < allowed_.size()) deprecated_at_[at] = true;
}

size_t UserPrefs::AllowedPosition(std::string_view name) const {
  return allowed_index_.Find(HashBytes(name), [&](size_t at) { return allowed_[at].first.AsString() == name; })
      .value_or(allowed_.size());
}

const AllowedEntry* UserPrefs::Entry(std::string_view name) const {
  size_t at = AllowedPosition(name);
  return at < allowed_.size() ? &allowed_[at].second : nullptr;
}

const Value* UserPrefs::EnumEntries(std::string_view name) const {
  auto it = std::lower_bound(enum_index_.begin(), enum_index_.end(), name,
                             [](const EnumIndexEntry& entry, std::string_view n) { return entry.name.AsString() < n; });
  return it != enum_index_.end() && it->name.AsString() == name ? &it->entries : nullptr;
}

// --- Dictionary operations ----------------------------------------------

const Value* UserPrefs::Find(std::string_view name) const {
  if (size_t at = AllowedPosition(name); at < allowed_.size())
    return at < items_.size() ? &items_[at].second : nullptr;
  auto it = other_index_.find(name);
  return it == other_index_.end() ? nullptr : &items_[it->second].second;
}

const Value& UserPrefs::Get(std::string_view name) const {
  const Value* v = Find(name);
  if (v == nullptr) throw LookupError(std::string(name));
  return *v;
}

void UserPrefs::SetHeld(const std::string& name, Value value) {
  if (size_t at = AllowedPosition(name); at < allowed_.size()) {
    if (at < items_.size()) {
      items_[at].second = std::move(value);
      if (!unread_.empty()) unread_[at] = false;
      return;
    }
    // The constructor holds every allowed name, in order, before any other.
    items_.emplace_back(name, std::move(value));
    return;
  }
  auto it = other_index_.find(name);
  if (it != other_index_.end()) {
    items_[it->second].second = std::move(value);
    return;
  }
  other_index_.emplace(name, items_.size());
  items_.emplace_back(name, std::move(value));
}

void UserPrefs::Set(const std::string& name, Value value) {
  SetHeld(name, std::move(value));
  if (storeOnChange) store({name});
}

// --- Storage ----------------------------------------------------------------

void UserPrefs::store(const std::vector<std::string>& value_names) {
  writeValuesToStorage(value_names);
}

void UserPrefs::writeValuesToStorage(const std::vector<std::string>& value_names) {
  if (storage_name_ == registry_marker_) {
    WriteRegistry(value_names);
  } else {
    WriteFile();
  }
}

void UserPrefs::readValuesFromStorage() {
  StoreOnChangeSuspended suspended(storeOnChange);
  if (storage_name_ == registry_marker_) {
    ReadRegistry();
  } else {
    ReadFile();
  }
}

void UserPrefs::initializeDefaults() {
  // Nothing is written: the allowed names are held at their own positions.
  for (size_t i = 0; i < allowed_.size(); ++i) {
    const auto& [name, entry] = allowed_[i];
    if (i < items_.size()) {
      items_[i].second = entry.default_value();
    } else {
      items_.emplace_back(std::string(name.AsString()), entry.default_value());
    }
  }
}

std::string UserPrefs::getPrefsStorageName() {
  std::optional<std::string> file;
  try {
    file = platform::DefaultPreferenceFile(class_name_);
  } catch (const platform::FileError& e) {
    throw Error(e.what());  // the store's own error kind for a store it cannot set up
  }
  if (file) return *file;
  // No file on this system: the registry.
  registry_key_name_ = kRegistryKeyName;
  key_open_ = false;
  return registry_marker_;
}

void UserPrefs::ReadFile() {
  std::string content;
  try {
    content = platform::Fs().ReadFile(storage_name_, platform::FileKind::kPreferencePage);
  } catch (const platform::FileError& e) {
    // Only a missing file is made anew with the defaults; one that is there
    // but cannot be read (no right to, no regular file) would lose the
    // site's settings.
    if (e.error_number() == ENOENT) return;
    throw;
  }
  internal::PrefsFileReader lines(content, storage_name_);
  while (std::optional<internal::PrefsLine> line = lines.Next()) {
    const size_t at = AllowedPosition(line->name);
    if (at == allowed_.size() || deprecated_at_[at]) continue;
    const auto& [name, entry] = allowed_[at];
    Value text;
    if (!entry.locked() && entry.type() == "password") {
      std::string value(line->value);
      lines.TakeContinuation(value, [&](std::string_view next_name) {
        return AllowedPosition(next_name) < allowed_.size();
      });
      text = Value::Text(value);
    } else {
      text = Value::Text(line->value);
    }
    // Held at `at` since construction.
    items_[at].second = ConvertOnRead(name.AsString(), entry, text);
    if (!unread_.empty()) unread_[at] = false;
    read_flag_ = true;
  }
}

void UserPrefs::OpenRegistryKey() {
  if (key_open_) return;
  registry_ = NewRegistryStorage();
  registry_->OpenKey(registry_key_name_);
  key_open_ = true;
}

void UserPrefs::ReadRegistry() {
  OpenRegistryKey();
  for (const std::string& name : registry_->SubKeyNames()) {
    // Every subkey must be a preference of this store (deprecated ones too).
    const AllowedEntry* entry = Entry(name);
    if (entry == nullptr) throw LookupError("Unknown preference " + name);
    // A subkey without a default value (a write cut short after creating it)
    // holds nothing: the preference keeps its default, and a store that read
    // nothing else is written whole again, which repairs the subkey.
    Value data = registry_->ReadDefaultValue(name);
    if (data.IsNull()) continue;
    SetHeld(name, ConvertOnRead(name, *entry, data));
    read_flag_ = true;
  }
}

UserPrefs::Stored UserPrefs::StoredForm(const std::string& name) const {
  const std::string spaced = internal::SpacedName(name);
  const AllowedEntry* entry = Entry(spaced);
  if (entry == nullptr) throw LookupError("Unknown preference " + name);
  const Value* value = Find(name);
  if (value == nullptr) value = &Get(spaced);
  // A locked preference is read as text, unconverted; it is written the same
  // way, or a stored text that fails its type could never be saved again.
  const internal::TypeConverters* converters =
      internal::FindTypeConverters(entry->locked() ? kLockedType : entry->type());
  std::string text = converters == nullptr ? TextForm(*value)
                                           : TextForm(converters->store(*this, spaced, *value));
  // A line break would end the line early and make the file unreadable; only
  // the password encoding breaks its lines, and the reader joins them again.
  if (entry->type() != "password" && text.find_first_of("\r\n") != std::string::npos)
    throw ValueError("The value of " + name + " holds a line break, which its type \"" +
                     std::string(entry->type()) + "\" cannot store");
  return {entry->comment(), std::move(text)};
}

std::string UserPrefs::FileText(const std::string& time_text) const {
  std::vector<Stored> stored;
  stored.reserve(order_.size());
  for (const std::string& name : order_) stored.push_back(StoredForm(name));
  std::vector<internal::PrefsBlock> blocks;
  blocks.reserve(order_.size());
  for (size_t i = 0; i < order_.size(); ++i) blocks.push_back({order_[i], stored[i].comment, stored[i].text});
  return internal::PrefsFileText(time_text, blocks);
}

void UserPrefs::WriteFile() {
  // Built whole before the file is touched: a failing value leaves it as it was.
  const std::string content = FileText(platform::LocalTimeText());
  platform::ReplaceFile(storage_name_, content, ".tmp");
}

void UserPrefs::WriteRegistry(const std::vector<std::string>& value_names) {
  const std::vector<std::string>& names = value_names.empty() ? order_ : value_names;
  std::vector<Stored> stored;
  stored.reserve(names.size());
  // Every name and value is checked before the registry is touched.
  for (const std::string& name : names) {
    CheckSubKeyName(name);
    stored.push_back(StoredForm(name));
  }
  OpenRegistryKey();
  registry_->SetKeyDefaultValue("Last updated " + platform::LocalTimeText());
  for (size_t i = 0; i < names.size(); ++i)
    registry_->WritePreference(names[i], std::string(stored[i].comment), stored[i].text);
}

// --- Conversions ------------------------------------------------------------

Value UserPrefs::convert_on_read(const std::string& item, const Value& value) {
  const AllowedEntry* entry = Entry(item);
  if (entry == nullptr) throw LookupError("Unknown preference " + item);
  return ConvertOnRead(item, *entry, value);
}

Value UserPrefs::ConvertOnRead(std::string_view item, const AllowedEntry& entry, const Value& value) {
  const std::string_view type = entry.locked() ? kLockedType : entry.type();
  const internal::TypeConverters* converters = internal::FindTypeConverters(type);
  if (converters == nullptr)
    throw LookupError("No read converter for the type " + std::string(type) + " of " + std::string(item));
  try {
    return converters->read(*this, item, value);
  } catch (const ValueError& first) {
    const std::string message = "Could not convert \"" + TextForm(value) + "\" to a " + std::string(type) +
                                " for " + std::string(entry.comment());
    if (!saywhy) throw ValueError(message, first.what());
    const Value* enums = EnumEntries(item);
    saywhy(value, std::string(entry.comment()), type == "enum" ? (enums ? *enums : Value()) : entry.entry(),
           std::string(type));
    try {
      return converters->read(*this, item, entry.default_value());
    } catch (const ValueError& second) {
      throw ValueError(message, second.what());
    }
  }
}

Value UserPrefs::valueToBoolean(std::string_view, const Value& value) const { return BooleanOf(value); }

Value UserPrefs::valueToEnum(std::string_view name, const Value& value, int allow) const {
  const Value* entries = EnumEntries(name);
  return EnumOf(name, value, entries ? *entries : Value(), allow != 0);
}

}  // namespace velmora::prefs
