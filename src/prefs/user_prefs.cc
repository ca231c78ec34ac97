#include "prefs/user_prefs.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "prefs/base64.h"
#include "prefs/converters.h"
#include "prefs/font_literal.h"

namespace velmora::prefs {

namespace {

// Python's truth value: "given and not empty".
bool Given(const Value& v) {
  if (v.IsNull()) return false;
  if (v.IsString()) return !v.AsString().empty();
  if (v.IsSequence()) return !v.Items().empty();
  if (v.IsDict()) return !v.Dict().empty();
  return true;
}

// A preference name held in a schema value (byte or Unicode text).
std::string NameText(const Value& v) { return v.IsString() ? v.AsString() : TextForm(v); }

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

size_t NameHash(std::string_view name) { return std::hash<std::string_view>()(name); }

std::string Replaced(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

bool IsTruthyFlag(const Value& v) {
  if (v.IsString()) return !v.AsString().empty();
  if (v.IsNull()) return false;
  return BooleanOf(v).AsInt() != 0;
}

// Line feeds become CR LF: every file the system writes ends its lines so.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool IsBase64Line(std::string_view line) {
  size_t pad = line.find('=');
  if (pad == 0) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    bool data = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
    if (i < pad ? !data : c != '=') return false;
  }
  return true;
}

// A converter that calls `Member` on `self`. It holds nothing but the
// pointer, so std::function keeps it in place: the 22 converters of every
// store cost no allocation of their own.
template <Value (UserPrefs::*Member)(const std::string&, const Value&)>
Converter Bound(UserPrefs* self) {
  return [self](const std::string& name, const Value& value) { return (self->*Member)(name, value); };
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

AllowedEntry::AllowedEntry(const std::string& name, const Value& entry) : entry_(entry), fields_(entry) {
  if (!entry.IsSequence() || entry.Items().size() < 3 || !entry.Items()[0].IsString())
    throw Error("Invalid allowed-values entry for " + name + ": " + FontLiteralText(entry));
  if (entry.IsList() || !entry.Items()[2].IsString()) {
    ValueVector fields = entry.Items();
    fields[2] = Value::Text(NameText(fields[2]));
    fields_ = Value::Tuple(std::move(fields));
  }
  const ValueVector& fields = fields_.Items();
  type_ = fields[0].AsString();
  comment_ = fields[2].AsString();
  locked_ = fields.size() > 3 && IsTruthyFlag(fields[3]);
}

ConverterTable::ConverterTable(std::initializer_list<value_type> entries) {
  entries_.reserve(entries.size());
  for (const value_type& entry : entries) (*this)[entry.first] = entry.second;
}

ConverterTable::iterator ConverterTable::find(std::string_view type) {
  return std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == type; });
}

ConverterTable::const_iterator ConverterTable::find(std::string_view type) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == type; });
}

const Converter& ConverterTable::at(std::string_view type) const {
  auto it = find(type);
  if (it == end()) throw std::out_of_range("no converter for the type " + std::string(type));
  return it->second;
}

Converter& ConverterTable::operator[](std::string_view type) {
  auto it = find(type);
  if (it != end()) return it->second;
  return entries_.emplace_back(std::string(type), Converter()).second;
}

bool ConverterTable::erase(std::string_view type) {
  auto it = find(type);
  if (it == end()) return false;
  entries_.erase(it);
  return true;
}

UserPrefs::UserPrefs(const UserPrefsArgs& args) { Construct(UserPrefsClass{}, args); }

UserPrefs::UserPrefs(const UserPrefsClass& klass, const UserPrefsArgs& args) {
  Construct(klass, args);
}

UserPrefs::~UserPrefs() = default;

std::vector<UserPrefs::Item> UserPrefs::ReadAll(const UserPrefsArgs& args) {
  UserPrefs store(ValuesOnly{}, args);
  return std::move(store.items_);
}

UserPrefs::UserPrefs(ValuesOnly, const UserPrefsArgs& args) : values_only_(true) {
  Construct(UserPrefsClass{}, args);
}

void UserPrefs::Construct(const UserPrefsClass& klass, const UserPrefsArgs& args) {
  // 1. Converter tables and the reporter (a store built for its values alone
  // makes the storage converters only when it writes).
  BuildReadConverters();
  if (!values_only_) BuildStorageConverters();
  saywhy = args.saywhy;
  class_name_ = klass.name;
  registry_marker_ = klass.REGISTRY;
  storeOnChange = klass.storeOnChange;
  // 2. Arguments given and not empty replace the class-level values.
  SetSchema(Given(args.withallowedValues) ? args.withallowedValues : klass.allowedValues,
            Given(args.withorder) ? args.withorder : klass.order,
            Given(args.withenumValues) ? args.withenumValues : klass.enumValues,
            Given(args.withdeprecated) ? args.withdeprecated : klass.deprecated);
  // 3. Every name with its default, nothing written: initializeDefaults below.
  // 4. Storage name; a file named like the registry marker selects the registry.
  storage_name_ = args.filename.empty() ? getPrefsStorageName() : args.filename;
  if (storage_name_ == registry_marker_ && registry_key_name_.empty())
    registry_key_name_ = kRegistryKeyName;
  // 5-7. Defaults, the read, and a write when nothing was read. A default is
  // copied in only where the read set nothing: most names are read.
  items_.reserve(allowed_.size());
  for (const auto& [name, entry] : allowed_) items_.emplace_back(name, Value());
  unread_.assign(allowed_.size(), true);
  readValuesFromStorage();
  for (size_t i = 0; i < allowed_.size(); ++i)
    if (unread_[i]) items_[i].second = allowed_[i].second.default_value();
  unread_.clear();
  if (!read_flag_) {
    if (values_only_) {
      order_ = NamesOf(order_given_, "order");
      BuildStorageConverters();
    }
    writeValuesToStorage();
  }
}

void UserPrefs::SetSchema(const Value& allowed, const Value& order, const Value& enums,
                          const Value& deprecated) {
  allowed_values_ = allowed.IsNull() ? Value::NewDict() : allowed;
  if (!allowed_values_.IsDict()) throw Error("allowed values must be a dictionary");
  const auto& entries = allowed_values_.Dict().items();
  // A byte and a Unicode key of one name: the first one counts.
  std::vector<std::pair<std::string, size_t>> names;
  names.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) names.emplace_back(NameText(entries[i].first), i);
  std::vector<bool> repeated(names.size(), false);
  // Texts of one kind are distinct keys already; only a mix of byte and
  // Unicode texts (or other keys, named by their text form) can name a name twice.
  const bool one_kind = std::all_of(entries.begin(), entries.end(), [&](const auto& item) {
    return item.first.IsString() && item.first.kind() == entries.front().first.kind();
  });
  if (!one_kind) {
    std::vector<size_t> by_name(names.size());
    for (size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](size_t x, size_t y) { return names[x].first < names[y].first; });
    for (size_t k = 1; k < by_name.size(); ++k)
      if (names[by_name[k]].first == names[by_name[k - 1]].first) repeated[by_name[k]] = true;
  }
  allowed_.reserve(names.size());
  for (auto& [name, i] : names) {
    if (repeated[i]) continue;
    AllowedEntry parts(name, entries[i].second);  // its views stay valid when moved
    allowed_.emplace_back(std::move(name), std::move(parts));
  }
  // The name index: open addressing, at most half full, a slot holding a
  // position + 1 (0: empty).
  size_t slots = 16;
  while (slots < allowed_.size() * 2) slots *= 2;
  name_slots_.assign(slots, 0);
  for (size_t at = 0; at < allowed_.size(); ++at) {
    size_t i = NameHash(allowed_[at].first) & (slots - 1);
    while (name_slots_[i] != 0) i = (i + 1) & (slots - 1);
    name_slots_[i] = static_cast<uint32_t>(at + 1);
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
  enum_index_.reserve(enum_values_.Dict().size());
  for (const auto& [key, entries] : enum_values_.Dict().items())
    enum_index_.emplace_back(NameText(key), entries);
  std::stable_sort(enum_index_.begin(), enum_index_.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  enum_index_.erase(std::unique(enum_index_.begin(), enum_index_.end(),
                                [](const auto& x, const auto& y) { return x.first == y.first; }),
                    enum_index_.end());
  deprecated_ = NamesOf(deprecated, "deprecated names");
  deprecated_at_.assign(allowed_.size(), false);
  for (const std::string& name : deprecated_)
    if (size_t at = AllowedPosition(name); at < allowed_.size()) deprecated_at_[at] = true;
}

void UserPrefs::BuildReadConverters() {
  read_converters = ConverterTable();
  read_converters.Reserve(11);
  read_converters.Add("string", Bound<&UserPrefs::readConverter_string>(this));
  read_converters.Add("password", Bound<&UserPrefs::readConverter_password>(this));
  read_converters.Add("text", Bound<&UserPrefs::readConverter_text>(this));
  read_converters.Add("integer", Bound<&UserPrefs::readConverter_integer>(this));
  read_converters.Add("hex", Bound<&UserPrefs::readConverter_hex>(this));
  read_converters.Add("float", Bound<&UserPrefs::readConverter_float>(this));
  read_converters.Add("boolean", Bound<&UserPrefs::readConverter_boolean>(this));
  read_converters.Add("enum", Bound<&UserPrefs::readConverter_enum>(this));
  read_converters.Add("color", Bound<&UserPrefs::readConverter_color>(this));
  read_converters.Add("hexcolor", Bound<&UserPrefs::readConverter_hexcolor>(this));
  read_converters.Add("font", Bound<&UserPrefs::readConverter_font>(this));
}

void UserPrefs::BuildStorageConverters() {
  storage_converters = ConverterTable();
  storage_converters.Reserve(11);
  storage_converters.Add("string", Bound<&UserPrefs::storageConverter_string>(this));
  storage_converters.Add("password", Bound<&UserPrefs::storageConverter_password>(this));
  storage_converters.Add("text", Bound<&UserPrefs::storageConverter_text>(this));
  storage_converters.Add("integer", Bound<&UserPrefs::storageConverter_integer>(this));
  storage_converters.Add("hex", Bound<&UserPrefs::storageConverter_hex>(this));
  storage_converters.Add("float", Bound<&UserPrefs::storageConverter_float>(this));
  storage_converters.Add("boolean", Bound<&UserPrefs::storageConverter_boolean>(this));
  storage_converters.Add("enum", Bound<&UserPrefs::storageConverter_enum>(this));
  storage_converters.Add("color", Bound<&UserPrefs::storageConverter_color>(this));
  storage_converters.Add("hexcolor", Bound<&UserPrefs::storageConverter_hexcolor>(this));
  storage_converters.Add("font", Bound<&UserPrefs::storageConverter_font>(this));
}

size_t UserPrefs::AllowedPosition(std::string_view name) const {
  if (name_slots_.empty()) return allowed_.size();
  const size_t mask = name_slots_.size() - 1;
  for (size_t i = NameHash(name) & mask; name_slots_[i] != 0; i = (i + 1) & mask)
    if (allowed_[name_slots_[i] - 1].first == name) return name_slots_[i] - 1;
  return allowed_.size();
}

size_t UserPrefs::FileNamePosition(std::string_view name) const {
  // Underscores stand for spaces; names are short, so the copy is on the stack.
  char buffer[128];
  std::string long_name;
  char* spaced = buffer;
  if (name.size() > sizeof buffer) {
    long_name.resize(name.size());
    spaced = long_name.data();
  }
  for (size_t i = 0; i < name.size(); ++i) spaced[i] = name[i] == '_' ? ' ' : name[i];
  return AllowedPosition(std::string_view(spaced, name.size()));
}

const AllowedEntry* UserPrefs::Entry(std::string_view name) const {
  size_t at = AllowedPosition(name);
  return at < allowed_.size() ? &allowed_[at].second : nullptr;
}

const Value* UserPrefs::EnumEntries(const std::string& name) const {
  auto it = std::lower_bound(enum_index_.begin(), enum_index_.end(), name,
                             [](const auto& entry, const std::string& n) { return entry.first < n; });
  return it != enum_index_.end() && it->first == name ? &it->second : nullptr;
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
      items_.emplace_back(name, entry.default_value());
    }
  }
}

std::string UserPrefs::getPrefsStorageName() {
#ifdef _WIN32
  registry_key_name_ = kRegistryKeyName;
  key_open_ = false;
  return registry_marker_;
#else
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0')
    throw Error("HOME is not set, so the preference file ." + class_name_ + " has no place");
  std::string dir = home;
  if (dir.back() != '/') dir += '/';
  return dir + "." + class_name_;
#endif
}

void UserPrefs::ReadFile() {
  std::string content;
  try {
    content = platform::Fs().ReadFile(storage_name_);
  } catch (const platform::FileError&) {
    return;  // a file that cannot be read counts as empty
  }
  // The lines as views of the content (the text after the last line feed is
  // a line too).
  const std::string_view text = content;
  size_t pos = 0;
  bool more = true;
  auto next_line = [&](std::string_view& line) {
    if (!more) return false;
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      line = text.substr(pos);
      more = false;
    } else {
      line = text.substr(pos, nl - pos);
      pos = nl + 1;
    }
    return true;
  };
  std::string_view raw;
  while (next_line(raw)) {
    std::string_view line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw ParseError(std::string(line), storage_name_);
    const size_t at = FileNamePosition(Trim(line.substr(0, eq)));
    if (at == allowed_.size() || deprecated_at_[at]) continue;
    const std::string& name = allowed_[at].first;
    std::string value(Trim(line.substr(eq + 1)));
    const AllowedEntry* entry = &allowed_[at].second;
    if (!entry->locked() && entry->type() == "password") {
      // A long password's encoding goes on over the lines that follow.
      while (true) {
        const size_t at = pos;
        const bool had_more = more;
        std::string_view following;
        if (!next_line(following)) break;
        std::string_view next = Trim(following);
        size_t pad = next.find('=');
        if (!IsBase64Line(next) || (pad != std::string_view::npos && FileNamePosition(next.substr(0, pad)) < allowed_.size())) {
          pos = at;  // not part of the password: read it as a line of its own
          more = had_more;
          break;
        }
        value += next;
      }
    }
    // Held at `at` since construction.
    items_[at].second = ConvertOnRead(name, *entry, Value::Text(std::move(value)));
    if (!unread_.empty()) unread_[at] = false;
    read_flag_ = true;
  }
}

void UserPrefs::ReadRegistry() {
  if (!key_open_) {
    registry_ = NewRegistryStorage();
    registry_->OpenKey(registry_key_name_);
    key_open_ = true;
  }
  for (const std::string& name : registry_->SubKeyNames()) {
    SetHeld(name, convert_on_read(name, registry_->ReadDefaultValue(name)));
    read_flag_ = true;
  }
}

std::string UserPrefs::StoredText(const std::string& name) const {
  const std::string spaced = Replaced(name, '_', ' ');
  const AllowedEntry* entry = Entry(spaced);
  if (entry == nullptr) throw LookupError("Unknown preference " + name);
  const Value* value = Find(name);
  if (value == nullptr) value = &Get(spaced);
  // A locked preference is read as text, unconverted; it is written the same
  // way, or a stored text that fails its type could never be saved again.
  auto converter = storage_converters.find(entry->locked() ? "string" : entry->type());
  std::string text = converter == storage_converters.end()
                         ? TextForm(*value)
                         : TextForm(converter->second(spaced, *value));
  // A line break would end the line early and make the file unreadable; only
  // the password encoding breaks its lines, and the reader joins them again.
  if (entry->type() != "password" && text.find_first_of("\r\n") != std::string::npos)
    throw ValueError("The value of " + name + " holds a line break, which its type \"" +
                     std::string(entry->type()) + "\" cannot store");
  return text;
}

std::string UserPrefs::FileText(const std::string& time_text) const {
  std::string out = "#\n# Last updated: " + time_text + "\n#\n\n";
  for (const std::string& name : order_) {
    std::string text = StoredText(name);
    const AllowedEntry& entry = *Entry(Replaced(name, '_', ' '));
    out += "#\n";
    for (std::string_view line : Split(entry.comment(), '\n')) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out += "# ";
      out += line;
      out += '\n';
    }
    out += "#\n";
    out += Replaced(name, ' ', '_') + " = " + text + "\n\n";
  }
  return WithCrLf(out);
}

void UserPrefs::WriteFile() {
  // Built whole before the file is touched: a failing value leaves it as it was.
  const std::string content = FileText(platform::LocalTimeText());
  platform::ReplaceFile(storage_name_, content, ".tmp");
}

void UserPrefs::WriteRegistry(const std::vector<std::string>& value_names) {
  const std::vector<std::string>& names = value_names.empty() ? order_ : value_names;
  struct Row {
    std::string name, comment, text;
  };
  std::vector<Row> rows;
  for (const std::string& name : names) {
    std::string text = StoredText(name);
    rows.push_back({name, std::string(Entry(Replaced(name, '_', ' '))->comment()), std::move(text)});
  }
  if (!key_open_) {
    registry_ = NewRegistryStorage();
    registry_->OpenKey(registry_key_name_);
    key_open_ = true;
  }
  registry_->SetKeyDefaultValue("Last updated " + platform::LocalTimeText());
  for (const Row& row : rows) registry_->WritePreference(row.name, row.comment, row.text);
}

// --- Conversions ------------------------------------------------------------

Value UserPrefs::convert_on_read(const std::string& item, const Value& value) {
  const AllowedEntry* entry = Entry(item);
  if (entry == nullptr) throw LookupError("Unknown preference " + item);
  return ConvertOnRead(item, *entry, value);
}

Value UserPrefs::ConvertOnRead(const std::string& item, const AllowedEntry& entry, const Value& value) {
  constexpr std::string_view kLockedType = "string";  // a locked entry reads as text
  const std::string_view type = entry.locked() ? kLockedType : entry.type();
  auto converter = read_converters.find(type);
  if (converter == read_converters.end())
    throw LookupError("No read converter for the type " + std::string(type) + " of " + item);
  try {
    return converter->second(item, value);
  } catch (const ValueError& first) {
    const std::string message = "Could not convert \"" + TextForm(value) + "\" to a " + std::string(type) +
                                " for " + std::string(entry.comment());
    if (!saywhy) throw ValueError(message, first.what());
    const Value* enums = EnumEntries(item);
    saywhy(value, std::string(entry.comment()), type == "enum" ? (enums ? *enums : Value()) : entry.entry(),
           std::string(type));
    try {
      return converter->second(item, entry.default_value());
    } catch (const ValueError& second) {
      throw ValueError(message, second.what());
    }
  }
}

Value UserPrefs::valueToBoolean(const std::string&, const Value& value) { return BooleanOf(value); }

Value UserPrefs::valueToEnum(const std::string& name, const Value& value, int allow) {
  const Value* entries = EnumEntries(name);
  return EnumOf(name, value, entries ? *entries : Value(), allow != 0);
}

namespace {

Value TextValue(const Value& value) { return value.IsString() ? value : Value::Text(TextForm(value)); }

Value FontValue(const Value& value) {
  if (value.IsString()) return ParseFontLiteral(value.AsString());
  if (!IsFontLiteralValue(value))
    throw ValueError("Not a font literal value: " + FontLiteralText(value));
  return value;
}

}  // namespace

Value UserPrefs::readConverter_string(const std::string&, const Value& value) { return value; }

Value UserPrefs::readConverter_password(const std::string&, const Value& value) {
  if (!value.IsString()) throw ValueError("A password must be stored as base64 text");
  std::optional<std::string> decoded = Base64Decode(value.AsString());
  if (!decoded) throw ValueError("Incorrect padding: the base64 text ends in an incomplete group");
  return Value::Text(std::move(*decoded));
}

Value UserPrefs::readConverter_text(const std::string&, const Value& value) {
  return Value::Text(TextFromStorage(TextForm(value)));
}

Value UserPrefs::readConverter_integer(const std::string&, const Value& value) {
  return IntegerOf(value);
}

Value UserPrefs::readConverter_hex(const std::string&, const Value& value) {
  CheckHexText(value);
  return value;
}

Value UserPrefs::readConverter_float(const std::string&, const Value& value) { return FloatOf(value); }

Value UserPrefs::readConverter_boolean(const std::string& name, const Value& value) {
  return valueToBoolean(name, value);
}

Value UserPrefs::readConverter_enum(const std::string& name, const Value& value) {
  return valueToEnum(name, value, 0);
}

Value UserPrefs::readConverter_color(const std::string&, const Value& value) { return TextValue(value); }

Value UserPrefs::readConverter_hexcolor(const std::string&, const Value& value) {
  return TextValue(value);
}

Value UserPrefs::readConverter_font(const std::string&, const Value& value) { return FontValue(value); }

Value UserPrefs::storageConverter_string(const std::string&, const Value& value) {
  return TextValue(value);
}

Value UserPrefs::storageConverter_password(const std::string&, const Value& value) {
  return Value::Text(Base64Encode(TextForm(value)));
}

Value UserPrefs::storageConverter_text(const std::string&, const Value& value) {
  return Value::Text(TextToStorage(TextForm(value)));
}

Value UserPrefs::storageConverter_integer(const std::string&, const Value& value) {
  return IntegerOf(value);
}

Value UserPrefs::storageConverter_hex(const std::string&, const Value& value) {
  CheckHexText(value);
  return value;
}

Value UserPrefs::storageConverter_float(const std::string&, const Value& value) {
  return FloatOf(value);
}

Value UserPrefs::storageConverter_boolean(const std::string& name, const Value& value) {
  return valueToBoolean(name, value);
}

Value UserPrefs::storageConverter_enum(const std::string& name, const Value& value) {
  return valueToEnum(name, value, 1);
}

Value UserPrefs::storageConverter_color(const std::string&, const Value& value) {
  return TextValue(value);
}

Value UserPrefs::storageConverter_hexcolor(const std::string&, const Value& value) {
  return TextValue(value);
}

Value UserPrefs::storageConverter_font(const std::string&, const Value& value) {
  if (value.IsString()) {
    ParseFontLiteral(value.AsString());  // must read back; stored unchanged
    return value;
  }
  return Value::Text(FontLiteralText(FontValue(value)));
}

}  // namespace velmora::prefs
