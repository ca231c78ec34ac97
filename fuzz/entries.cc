#include "entries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "clients/client_index.h"
#include "clients/creation.h"
#include "clients/error.h"
#include "clients/guid.h"
#include "clients/index_table.h"
#include "clients/layouts.h"
#include "common/config_dict.h"
#include "common/text.h"
#include "common/validators.h"
#include "common/value.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"
#include "platform/memory_registry.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "prefeditor/font_button_look.h"
#include "prefeditor/page_rows.h"
#include "prefs/base64.h"
#include "prefs/converters.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"
#include "prefs/user_prefs.h"

namespace velmora::fuzz {

namespace {

// ---- Helpers ------------------------------------------------------------------

[[noreturn]] void Broken(const std::string& what) { throw InvariantError(what); }

// A short printable form of bytes for messages.
std::string Show(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      AppendHexEscape(out, c);
    }
  }
  return out + (bytes.size() > 200 ? "...\"" : "\"");
}

bool IsIniSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A file system in memory: the targets that read or write files run without
// touching the disk, and each input starts from the same files.
class MemoryFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;

  bool CanRead(const std::string& path) override { return files.count(path) != 0; }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
  bool IsDirectory(const std::string&) override { return false; }
  std::string ReadFile(const std::string& path, platform::FileKind) override {
    auto it = files.find(path);
    if (it == files.end()) throw platform::FileError(path, ENOENT, "no such file: " + path);
    return it->second;
  }
  std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& path) override {
    files[path].clear();
    return std::make_unique<File>(files[path]);
  }
  void MakeDirectory(const std::string&) override {}
  void Remove(const std::string& path) override {
    if (files.erase(path) == 0) throw platform::FileError(path, ENOENT, "no such file: " + path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) throw platform::FileError(from, ENOENT, "no such file: " + from);
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
  }
  void SyncDirectory(const std::string&) override {}
  std::vector<platform::DirEntry> ListDirectory(const std::string&) override { return {}; }

 private:
  struct File : platform::WritableFile {
    explicit File(std::string& into) : target(into) {}
    void Write(std::string_view bytes) override { target.append(bytes); }
    void Sync() override {}
    void Close() override {}
    std::string& target;
  };
};

// What WriteConfigFD writes for `dict`, as text.
std::string WriteIni(const ConfigDict& dict, int* count = nullptr) {
  platform::StringFile out;
  int n = ini::WriteConfigFD(out, dict);
  if (count != nullptr) *count = n;
  return std::move(out.text);
}

// Every key of `written` reads back from `text` with its value.
void ExpectReadsBack(const ConfigDict& written, const std::string& text, const char* what) {
  ConfigDict again;
  try {
    again = ini::LoadConfigString(text);
  } catch (const ini::Error& e) {
    Broken(std::string(what) + " does not read back: " + e.what() + "; written " + Show(text));
  }
  for (const auto& [key, value] : written) {
    if (key.find('.') == std::string::npos) continue;
    const std::string* got = again.Find(key);
    if (got == nullptr) Broken(std::string(what) + ": key " + Show(key) + " is lost; written " + Show(text));
    if (*got != value)
      Broken(std::string(what) + ": key " + Show(key) + " reads back as " + Show(*got) +
             " instead of " + Show(value) + "; written " + Show(text));
  }
}

// ---- INI reading ------------------------------------------------------------------

void IniSingle(std::string_view input) {
  MemoryFileSystem memory;
  memory.files["C:\\single.ini"] = std::string(input);
  platform::ScopedFileSystem use(memory);
  try {
    ConfigDict dict = ini::LoadSingleConfig("C:\\single.ini");
    for (const auto& [key, value] : dict)
      if (AsciiLower(key) != key) Broken("LoadSingleConfig key not in lower case: " + Show(key));
  } catch (const ini::Error&) {
  }
}

}  // namespace

void IniRead(std::string_view input) {
  IniSingle(input);
  ConfigDict dict;
  try {
    dict = ini::LoadConfigString(input);
  } catch (const ini::Error&) {
    return;
  }
  for (const auto& [key, value] : dict) {
    if (key.find('.') == std::string::npos) Broken("key without a dot: " + Show(key));
    if (AsciiLower(key) != key) Broken("key not in lower case: " + Show(key));
    if (!value.empty() && (IsIniSpace(value.front()) || IsIniSpace(value.back())))
      Broken("value not trimmed: " + Show(value));
  }
  // Expanded values may hold what no written value can (a reference made of
  // two halves, "%%(" turned into "%("): only unexpanded dictionaries must
  // come back exactly.
  if (input.find("%(") != std::string_view::npos) return;
  std::string text = WriteIni(dict);
  ExpectReadsBack(dict, text, "the dictionary written alone");
  if (ini::LoadConfigString(text).size() != dict.size())
    Broken("the dictionary written alone reads back with other keys: " + Show(text));
}

// ---- INI merge writer -----------------------------------------------------------

void IniMerge(std::string_view input) {
  const size_t split = input.find('\0');
  const std::string old_text(input.substr(0, split));
  const std::string_view changes =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const char* const kOldPath = "C:\\old.ini";

  MemoryFileSystem memory;
  memory.files[kOldPath] = old_text;
  platform::ScopedFileSystem use(memory);

  ConfigDict dict;
  bool old_reads = true;
  try {
    dict = ini::LoadConfigString(old_text);
  } catch (const ini::Error&) {
    old_reads = false;
  }
  try {
    for (const auto& [key, value] : ini::LoadConfigString(changes)) {
      if (value == "~") dict.Erase(key);
      else dict.Set(key, value);
    }
  } catch (const ini::Error&) {
  }
  dict.Set("pcode", "SMR");  // never written, counted
  dict.Set(std::string(ini::kFilenameKey), kOldPath);

  int count = -1;
  std::string text = WriteIni(dict, &count);
  if (count != 1) Broken("WriteConfigFD counted " + std::to_string(count) + " keys without a dot, not 1");
  // An old file that the reader refuses may leave lines that it refuses in
  // the output too; and expanded values are not written back as references.
  if (!old_reads || input.find("%(") != std::string_view::npos) return;
  ExpectReadsBack(dict, text, "the merged file");
}

// ---- Pickle reader ------------------------------------------------------------------

void PickleRead(std::string_view input) {
  const std::string bytes(input);
  std::optional<Value> decoded;
  std::string refused;
  try {
    decoded = pickle::Decode(bytes);
  } catch (const pickle::DecodeError& e) {
    refused = e.what();
  }
  std::optional<clients::IndexTable> table;
  try {
    table = clients::IndexTable::Decode(bytes);
  } catch (const pickle::DecodeError&) {
  }
  if (!decoded) {
    if (table) Broken("IndexTable::Decode accepts a stream that Decode refuses (" + refused + ")");
    return;
  }
  std::optional<clients::IndexTable> from_value;
  try {
    from_value = clients::IndexTable::FromValue(*decoded);
  } catch (const pickle::DecodeError&) {
  }
  if (table.has_value() != from_value.has_value())
    Broken(std::string("IndexTable::Decode ") + (table ? "accepts" : "refuses") +
           " a stream whose decoded value is " + (from_value ? "" : "not ") + "a client index");
  if (table && !(table->ToValue() == from_value->ToValue()))
    Broken("IndexTable::Decode reads another index than Decode: " + table->ToValue().DebugString().substr(0, 300) +
           " vs " + from_value->ToValue().DebugString().substr(0, 300));

  // Whatever decodes can be written, and the writing reads back the same.
  std::string written;
  try {
    written = pickle::EncodeProtocol2(*decoded);
  } catch (const pickle::EncodeError& e) {
    Broken(std::string("a decoded value cannot be written: ") + e.what());
  }
  Value again;
  try {
    again = pickle::Decode(written);
  } catch (const pickle::DecodeError& e) {
    Broken(std::string("the protocol 2 writing of a decoded value does not decode: ") + e.what());
  }
  // Compared as written bytes, which also holds for NaN.
  if (pickle::EncodeProtocol2(again) != written)
    Broken("the protocol 2 writing of a decoded value decodes to another value");
}

// ---- Client index -------------------------------------------------------------------

namespace {

clients::ClientIndex IndexFromLines(std::string_view input) {
  clients::ClientIndex index;
  for (const std::string& line : Split(input, '\n')) {
    std::vector<std::string> fields = Split(line, '\t');
    fields.resize(std::max<size_t>(fields.size(), 5));
    clients::ClientRecord record{fields[1], fields[2], fields[3], {}};
    if (!fields[4].empty()) record.plist = Split(fields[4], ',');
    index.Set(fields[0], std::move(record));
  }
  return index;
}

}  // namespace

void ClientIndexRoundTrip(std::string_view input) {
  // As an index file.
  try {
    clients::ClientIndex read = clients::DecodeClientIndex(std::string(input));
    std::string written = clients::EncodeClientIndex(read);
    if (!(clients::DecodeClientIndex(written) == read)) Broken("a read index does not read back after writing");
    if (clients::EncodeClientIndex(clients::DecodeClientIndex(written)) != written)
      Broken("writing a written index again gives other bytes");
  } catch (const pickle::DecodeError&) {
  }
  // As the lines of an index built in memory.
  const clients::ClientIndex built = IndexFromLines(input);
  const std::string bytes = clients::EncodeClientIndex(built);
  clients::ClientIndex read;
  try {
    read = clients::DecodeClientIndex(bytes);
  } catch (const pickle::DecodeError& e) {
    Broken(std::string("a written index does not decode: ") + e.what());
  }
  if (!(read == built)) Broken("a written index reads back as another index");
  clients::ClientIndex general;
  try {
    general = clients::IndexFromValue(pickle::Decode(bytes));
  } catch (const std::exception& e) {
    Broken(std::string("the general reader refuses a written index: ") + e.what());
  }
  if (!(general == built)) Broken("the general reader reads a written index as another index");
  if (clients::EncodeClientIndex(read) != bytes) Broken("writing a read index gives other bytes");
}

// ---- Preference file ----------------------------------------------------------------

namespace {

const char kPrefsPath[] = "C:\\Prefs\\page.nin";
const char kTime[] = "Wed Dec  6 09:41:00 2026";

Value T(const std::string& s) { return Value::Text(s); }

// One page with a preference of every type, a locked one and a deprecated name.
prefs::UserPrefsArgs Page(prefs::Reporter reporter) {
  struct Row {
    const char* name;
    const char* type;
    Value default_value;
    bool locked;
  };
  const Row rows[] = {
      {"Client info", "string", T("C:\\Velmora\\CLIENTS"), false},
      {"Secret", "password", T("pass"), false},
      {"Notes", "text", T("one\ntwo"), false},
      {"Count", "integer", Value::Int(7), false},
      {"Mask", "hex", T("1F"), false},
      {"Gain", "float", Value::Float(0.5), false},
      {"Use it", "boolean", Value::Int(1), false},
      {"Level", "enum", T("Low"), false},
      {"Colour", "color", T("black"), false},
      {"Back", "hexcolor", T("#ffffff"), false},
      {"Font", "font", Value::Tuple({T("Helvetica"), Value::Int(12)}), false},
      {"Fixed", "integer", Value::Int(3), true},
  };
  Value allowed = Value::NewDict();
  ValueVector order;
  for (const Row& row : rows) {
    ValueVector entry = {T(row.type), row.default_value, T(std::string(row.name) + "\nsecond line")};
    if (row.locked) entry.push_back(Value::Int(1));
    allowed.DictSet(T(row.name), Value::Tuple(std::move(entry)));
    order.push_back(T(row.name));
  }
  allowed.DictSet(T("Hidden"), Value::Tuple({T("integer"), Value::Int(0), T("not in order")}));
  Value enums = Value::NewDict();
  enums.DictSet(T("Level"), Value::Tuple({T("Low"), T("Medium"), T("High")}));
  return {.filename = kPrefsPath,
          .withorder = Value::List(std::move(order)),
          .withallowedValues = allowed,
          .withenumValues = enums,
          .withdeprecated = Value::List({T("Old thing")}),
          .saywhy = std::move(reporter)};
}

bool HasLoneCr(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return true;
  return false;
}

}  // namespace

void PrefsFile(std::string_view input) {
  MemoryFileSystem memory;
  platform::ScopedFileSystem use(memory);

  // Without a reporter an invalid value ends the read with its error.
  memory.files[kPrefsPath] = std::string(input);
  try {
    prefs::UserPrefs strict(Page(nullptr));
  } catch (const prefs::ParseError&) {
  } catch (const prefs::ValueError&) {
  }

  // With one, only a line without "=" ends it: the defaults are valid.
  memory.files[kPrefsPath] = std::string(input);
  int reports = 0;
  const prefs::Reporter count = [&](const Value&, const std::string&, const Value&, const std::string&) {
    ++reports;
  };
  std::string first;
  try {
    prefs::UserPrefs page(Page(count));
    // A font stored as a bare quoted text reads as that text, which the
    // writer takes for literal source and refuses unless it parses itself:
    // the editor reports it on saving, as both converters say. Such a value
    // is put back to the default before the page is written.
    if (page.Get("Font").IsText()) {
      page.storeOnChange = 0;
      page.Set("Font", page.Entry("Font")->default_value());
    }
    try {
      first = page.FileText(kTime);
    } catch (const prefs::ValueError& e) {
      // A carriage return inside a value is kept by the reader (lines end at
      // LF) but refused by the writer, since other readers of the file may
      // take it for a line break: the editor reports it when the page is
      // saved. Anything else read must be writable.
      if (!HasLoneCr(input)) Broken(std::string("a page read from its file cannot be written: ") + e.what());
      return;
    }
  } catch (const prefs::ParseError&) {
    return;
  }
  // What was written reads back without a report and writes the same again.
  memory.files[kPrefsPath] = first;
  reports = 0;
  prefs::UserPrefs again(Page(count));
  if (reports != 0) Broken("a written page reads back with " + std::to_string(reports) + " reports: " + Show(first));
  if (again.FileText(kTime) != first)
    Broken("a written page reads back as another page: " + Show(first) + " then " +
           Show(again.FileText(kTime)));
}

// ---- Font literal, base64 ---------------------------------------------------------

void FontLiteral(std::string_view input) {
  Value value;
  try {
    value = prefs::ParseFontLiteral(input);
  } catch (const prefs::ValueError&) {
    return;
  }
  if (!prefs::IsFontLiteralValue(value)) Broken("a parsed literal is no font literal value");
  const std::string text = prefs::FontLiteralText(value);
  Value again;
  try {
    again = prefs::ParseFontLiteral(text);
  } catch (const prefs::ValueError& e) {
    Broken("a printed literal does not parse: " + Show(text) + ": " + e.what());
  }
  if (!(again == value)) Broken("a printed literal parses to another value: " + Show(text));
  if (prefs::FontLiteralText(again) != text) Broken("a literal prints differently the second time: " + Show(text));
}

void Base64(std::string_view input) {
  const std::string encoded = prefs::Base64Encode(input);
  for (const std::string& line : Split(encoded, '\n'))
    if (line.size() > 76) Broken("an encoded line is longer than 76 characters");
  if (!input.empty() && encoded.back() != '\n') Broken("an encoding does not end in a line feed");
  std::optional<std::string> decoded = prefs::Base64Decode(encoded);
  if (!decoded || *decoded != input) Broken("encoding then decoding does not give the bytes back");

  std::optional<std::string> bytes = prefs::Base64Decode(input);
  if (!bytes) return;
  std::optional<std::string> again = prefs::Base64Decode(prefs::Base64Encode(*bytes));
  if (!again || *again != *bytes) Broken("decoded bytes do not survive encoding");
}

// ---- Preference page: Save, font button ---------------------------------------------

namespace {

// The text a row of the page shows for its store's value: a text area its
// "|" as line breaks; an enum row the menu entry the value selects.
std::string ShownText(const prefs::UserPrefs& page, const std::string& name) {
  const prefs::AllowedEntry& entry = *page.Entry(name);
  const prefeditor::RowRule& rule = prefeditor::RowRuleFor(entry.locked(), entry.type());
  const Value& value = page.Get(name);
  std::string text = prefs::TextForm(value);
  if (rule.widget == prefeditor::RowWidget::kText) std::replace(text.begin(), text.end(), '|', '\n');
  if (rule.widget == prefeditor::RowWidget::kEnum && page.enumValues().IsDict()) {
    std::vector<std::string> entries;
    for (const auto& [key, items] : page.enumValues().Dict().items())
      if (key.IsString() && key.AsString() == name && items.IsSequence())
        for (const Value& item : items.Items()) entries.push_back(prefs::TextForm(item));
    if (int index = prefeditor::EnumEntryIndex(value, entries); index >= 0) text = entries[index];
  }
  return text;
}

// A font button's text comes from its dialog, which writes a font spec or
// the pair (font spec, tag options): a sequence, never a bare text.
bool IsFontSpecLiteral(const std::string& text) {
  try {
    return prefs::ParseFontLiteral(text).IsSequence();
  } catch (const prefs::ValueError&) {
    return false;
  }
}

// "Save" of the page's fields without its widgets: each row's value from its
// field's text (a check box's truth for a boolean; a locked row shows its
// value and cannot be typed in; a font button holds what its dialog wrote), assigned in the store's order until the
// store refuses one. Returns the name it stopped at, "" when none.
std::string SaveFields(prefs::UserPrefs& page, const std::map<std::string, std::string>& typed) {
  for (const std::string& name : page.keys()) {
    const prefs::AllowedEntry& entry = *page.Entry(name);
    const prefeditor::RowRule& rule = prefeditor::RowRuleFor(entry.locked(), entry.type());
    auto found = typed.find(name);
    std::string text = found != typed.end() && !entry.locked() ? found->second : ShownText(page, name);
    if (rule.widget == prefeditor::RowWidget::kFont && !IsFontSpecLiteral(text)) text = ShownText(page, name);
    Value value;
    if (rule.kind == prefeditor::VariableKind::kBoolean) {
      value = Value::Bool(!text.empty() && (text[0] & 1) != 0);
    } else {
      try {
        value = prefeditor::FieldValue(rule, text);
      } catch (const prefs::ValueError&) {
        if (rule.kind != prefeditor::VariableKind::kInteger && rule.kind != prefeditor::VariableKind::kReal)
          Broken("a text field refuses its text: " + Show(text));
        return name;
      }
      if (rule.kind == prefeditor::VariableKind::kInteger && !value.IsInt())
        Broken("an integer field gives no integer: " + Show(text));
      if (rule.kind == prefeditor::VariableKind::kReal && !value.IsFloat())
        Broken("a float field gives no float: " + Show(text));
    }
    try {
      page.Set(name, std::move(value));
    } catch (const prefs::ValueError&) {
      return name;
    }
  }
  return "";
}

std::map<std::string, std::string> ShownTexts(const prefs::UserPrefs& page) {
  std::map<std::string, std::string> shown;
  for (const std::string& name : page.keys()) shown[name] = ShownText(page, name);
  return shown;
}

}  // namespace

void PrefsSave(std::string_view input) {
  MemoryFileSystem memory;
  platform::ScopedFileSystem use(memory);
  prefs::UserPrefs page(Page(nullptr));
  std::map<std::string, std::string> typed;
  const std::vector<std::string> fields = Split(input, '\0');
  const std::vector<std::string> names = page.keys();
  for (size_t i = 0; i < fields.size() && i < names.size(); ++i) typed[names[i]] = fields[i];

  const std::string stopped = SaveFields(page, typed);
  // What the page wrote, at each value it took, reads back without a report
  // and, written again, reads back as the same page. (It need not read back
  // as the values typed: the file keeps no blanks at a value's ends, and a
  // text area's line breaks and returns become "|" and blanks.)
  if (auto file = memory.files.find(kPrefsPath); file != memory.files.end()) {
    const std::string written = file->second;
    int reports = 0;
    const prefs::Reporter count = [&](const Value&, const std::string&, const Value&, const std::string&) {
      ++reports;
    };
    prefs::UserPrefs again(Page(count));
    if (reports != 0) Broken("a saved page reads back with " + std::to_string(reports) + " reports: " + Show(written));
    const std::string rewritten = again.FileText(kTime);
    memory.files[kPrefsPath] = rewritten;
    prefs::UserPrefs third(Page(count));
    if (reports != 0 || third.FileText(kTime) != rewritten)
      Broken("a saved page, read and written again, reads back as another page: " + Show(rewritten));
  }
  if (!stopped.empty()) return;
  // Saving what the rows then show is taken whole, and a third save changes
  // nothing more: pressing "STORE settings" again never fails or drifts.
  // (The file was written at every value above; here the page's text is
  // compared instead, which keeps the target fast.)
  page.storeOnChange = 0;
  std::string second = SaveFields(page, ShownTexts(page));
  if (!second.empty()) Broken("the shown value of " + second + " is refused on saving it again");
  const std::string once = page.FileText(kTime);
  second = SaveFields(page, ShownTexts(page));
  if (!second.empty() || page.FileText(kTime) != once)
    Broken("saving the shown values twice gives another page: " + Show(once));
}

void FontButton(std::string_view input) {
  prefeditor::FontButtonLook look;
  try {
    look = prefeditor::FontButtonLookOf(input);
  } catch (const prefs::ValueError&) {
    return;
  }
  const std::span<const Value> spec = look.spec.Items();
  if (spec.empty() || !spec[0].IsString() || look.settings.font.family != spec[0].AsString())
    Broken("a font button's family is not its font spec's first item: " + Show(input));
  // The literal the button would write back for this look reads as the same look.
  const Value parsed = prefs::ParseFontLiteral(input);
  const std::string text = prefs::FontLiteralText(parsed);
  prefeditor::FontButtonLook again;
  try {
    again = prefeditor::FontButtonLookOf(text);
  } catch (const prefs::ValueError& e) {
    Broken("a font button's printed literal is refused: " + Show(text) + ": " + e.what());
  }
  if (!(again.spec == look.spec) || !(again.settings == look.settings))
    Broken("a font button's printed literal shows another look: " + Show(text));
}

// ---- Windows path texts ---------------------------------------------------------------

namespace {

// A drives folder of the fuzzer's own, with a few folders whose names differ
// from the path texts in letter case, made once per process and removed at
// exit (the text is never destroyed, so the exit handler can still use it).
const std::string& FuzzDrives() {
  static const std::string* const root = [] {
#ifdef _WIN32
    // No mkdtemp there: a name from the clock, taken only if it is new.
    std::string tmpl;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; tmpl.empty() && attempt < 1000; ++attempt) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("velmora-fuzz-" + std::to_string(tick + attempt));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) tmpl = candidate.string();
    }
    if (tmpl.empty()) throw std::runtime_error("no temporary folder");
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
#endif
    for (const char* dir : {"c/Velmora/Clients/JDoe/SMR", "c/Data/a.b", "d/Archives"})
      std::filesystem::create_directories(std::filesystem::path(tmpl) / dir);
    auto* made = new std::string(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzDrives(), ec);
    });
    return made;
  }();
  return *root;
}

// Points VELMORA_DRIVES at the fuzzer's drives for one call.
class DrivesForCall {
 public:
  DrivesForCall() {
    if (const char* old = std::getenv("VELMORA_DRIVES")) old_ = old;
    Set(FuzzDrives().c_str());
  }
  ~DrivesForCall() { Set(old_ ? old_->c_str() : nullptr); }

 private:
  // Sets the variable, or removes it for nullptr.
  static void Set(const char* value) {
#ifdef _WIN32
    ::_putenv_s("VELMORA_DRIVES", value != nullptr ? value : "");
#else
    if (value != nullptr) ::setenv("VELMORA_DRIVES", value, 1);
    else ::unsetenv("VELMORA_DRIVES");
#endif
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace

void HostPathText(std::string_view input) {
  DrivesForCall drives;
  std::string host;
  try {
    host = platform::HostPath(input);
  } catch (const platform::FileError&) {
    return;  // a NUL byte, a network path, a drive without a folder
  }
  char letter = 0;
  if (input.size() >= 2 && input[1] == ':' && std::isalpha(static_cast<unsigned char>(input[0])))
    letter = static_cast<char>(input[0] | 0x20);
  else if (!input.empty() && input[0] == '\\')
    letter = 'c';  // the root of the current drive
  if (letter == 0) return;  // host paths and relative texts
  const std::string base = FuzzDrives() + "/" + letter;
  if (host != base && !host.starts_with(base + "/"))
    Broken("HostPath of " + Show(input) + " leaves the drive folder: " + Show(host));
  for (const std::string& part : Split(std::string_view(host).substr(base.size()), '/')) {
    if (part == "." || part == "..") Broken("HostPath of " + Show(input) + " keeps a " + part + ": " + Show(host));
  }
}

// ---- Compressed GUIDs ------------------------------------------------------------------

namespace {

// The checks of one xconvert result.
void CheckCompressed(std::string_view input, const std::string& compressed) {
  if (compressed.size() != 26) Broken("xconvert gives " + std::to_string(compressed.size()) + " symbols");
  for (char c : compressed)
    if (clients::conversion.find(c) == std::string_view::npos) Broken("xconvert gives a symbol outside the alphabet");
  // A text of exactly 32 hexadecimal digits is a GUID: they compress to
  // symbols that expand back to them. Other texts (23 to 31 digits, or 33 to
  // 40 of which the eight padding zeros leave some in use) need not expand.
  std::string digits;
  for (char c : input)
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (digits.size() != 32) return;
  if (std::string_view("048CGLQU").find(compressed.back()) == std::string_view::npos)
    Broken("xconvert's last symbol does not carry two zero bits: " + compressed);
  std::string expanded;
  try {
    expanded = clients::convertx(compressed);
  } catch (const clients::Error& e) {
    Broken(std::string("convertx refuses what xconvert gives: ") + e.what());
  }
  const std::string form = "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" +
                           digits.substr(12, 4) + "-" + digits.substr(16, 4) + "-" +
                           digits.substr(20, 12) + "}";
  if (expanded != form) Broken("the GUID " + form + " expands as " + expanded);
  if (clients::xconvert(expanded) != compressed) Broken("a GUID does not compress back: " + expanded);
}

}  // namespace

void Guid(std::string_view input) {
  if (std::optional<std::string> compressed = clients::xconvert(input)) CheckCompressed(input, *compressed);
  const bool symbols = input.size() == 26 && std::all_of(input.begin(), input.end(), [](char c) {
    return clients::conversion.find(c) != std::string_view::npos;
  });
  std::string expanded;
  try {
    expanded = clients::convertx(input);
  } catch (const clients::Error& e) {
    if (symbols) Broken("convertx refuses " + Show(input) + ": " + e.what());
    return;
  }
  if (!symbols) Broken("convertx accepts " + Show(input) + ", which is no text of 26 alphabet symbols");
  std::string cleared(input);
  cleared.back() = clients::conversion[clients::conversion.find(cleared.back()) & ~size_t{3}];
  if (clients::xconvert(expanded) != cleared)
    Broken("convertx expands " + Show(input) + " to " + expanded + ", which does not compress back to " + cleared);
}

// ---- Dates of birth ---------------------------------------------------------------------

namespace {

// The three parts of `text` at "/", when it has exactly three.
std::optional<std::vector<std::string>> ThreeParts(std::string_view text) {
  std::vector<std::string> parts = Split(text, '/');
  if (parts.size() != 3) return std::nullopt;
  return parts;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void DateCheck(std::string_view input) {
  const Validity validity = ValidateDate(input);
  if (validity != Validity::kValid) {
    const bool digits_and_slashes =
        std::all_of(input.begin(), input.end(), [](char c) { return (c >= '0' && c <= '9') || c == '/'; });
    if (validity != (digits_and_slashes ? Validity::kPartial : Validity::kError))
      Broken("the date check calls " + Show(input) + (digits_and_slashes ? " an error" : " partial"));
    return;
  }
  const std::string_view date = Trim(input);
  const std::optional<std::vector<std::string>> parts = ThreeParts(date);
  if (!parts || !std::all_of(parts->begin(), parts->end(), [](const std::string& p) { return AllDigits(p); }))
    Broken("the date check accepts " + Show(input) + ", which is not three runs of digits");
  const std::string& month = (*parts)[0];
  const std::string& day = (*parts)[1];
  const std::string& year = (*parts)[2];
  // The same date in the other two orders is as valid.
  if (ValidateDate(day + "/" + month + "/" + year, DateOrder::kDayMonthYear) != Validity::kValid ||
      ValidateDate(year + "/" + month + "/" + day, DateOrder::kYearMonthDay) != Validity::kValid)
    Broken("the date " + Show(date) + " is valid month first but not in another order");
  if (ValidateDate(month + "-" + day + "-" + year, DateOrder::kMonthDayYear, '-') != Validity::kValid)
    Broken("the date " + Show(date) + " is valid with \"/\" but not with \"-\"");
  // The month and day read back for display.
  const int m = std::stoi(month.substr(month.size() > 4 ? month.size() - 4 : 0));
  const int d = std::stoi(day.substr(day.size() > 4 ? day.size() - 4 : 0));
  if (month.find_first_not_of('0') + 2 < month.size() || day.find_first_not_of('0') + 2 < day.size() || m < 1 ||
      m > 12 || d < 1 || d > 31)
    Broken("the date check accepts the month or day of " + Show(date));
  const std::string shown = clients::birthday(std::string(date));
  const std::string expected = std::string(clients::months[m]) + " " + std::to_string(d);
  if (shown != expected) Broken("a valid date " + Show(date) + " shows as " + Show(shown) + ", not " + expected);
}

// ---- Code names ---------------------------------------------------------------------------

void CodeName(std::string_view input) {
  const size_t newline = input.find('\n');
  const std::string_view text = input.substr(0, newline);
  const std::vector<std::string> lines =
      newline == std::string_view::npos ? std::vector<std::string>{} : Split(input.substr(newline + 1), '\n');

  // Existing names: the first 32 characters of each line, trimmed and lower-cased.
  std::vector<std::string> existing = clients::ExistingCodeNames(lines);
  if (existing.size() != lines.size()) Broken("ExistingCodeNames gives another count of names than lines");
  for (const std::string& name : existing)
    if (AsciiLower(name) != name || Trim(name) != name || name.size() > 32)
      Broken("an existing code name is not trimmed and lower-cased: " + Show(name));
  std::sort(existing.begin(), existing.end());

  const std::optional<std::string> problem = clients::CodeNameProblem(text);
  const bool letters_only =
      !text.empty() && text.size() <= clients::kMaxCodeNameLength && std::isalpha(static_cast<unsigned char>(text[0])) &&
      static_cast<unsigned char>(text[0]) < 0x80 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
      });
  if (!problem && !letters_only) Broken("CodeNameProblem finds nothing wrong with " + Show(text));

  const clients::CodeNameState state = clients::CheckTypedCodeName(text, existing);
  const std::string lower = AsciiLower(text);
  const bool taken = std::find(existing.begin(), existing.end(), lower) != existing.end();
  if (problem) {
    if (state.valid || state.scroll_to) Broken("the keystroke check passes or scrolls for " + Show(text));
  } else if (existing.empty()) {
    if (!state.valid || state.scroll_to) Broken("the keystroke check fails or scrolls over no names");
  } else {
    if (!state.scroll_to || *state.scroll_to >= existing.size())
      Broken("the keystroke check scrolls outside the list for " + Show(text));
    const size_t at = *state.scroll_to;
    for (size_t j = 0; j < at; ++j)
      if (std::string_view(existing[j]).substr(0, lower.size()) >= lower)
        Broken("the keystroke check scrolls past " + Show(existing[j]) + " for " + Show(text));
    if (taken == state.valid) Broken("the keystroke check and the existing names disagree on " + Show(text));
  }

  // The OK check: the trimmed text, when it is a code name not taken.
  const std::optional<std::string> accepted = clients::AcceptCodeName(text, existing);
  const std::optional<std::string> refusal = clients::CodeNameRefusal(text, existing);
  if (accepted.has_value() == refusal.has_value()) Broken("AcceptCodeName and CodeNameRefusal disagree on " + Show(text));
  if (accepted) {
    if (*accepted != Trim(text) || clients::CodeNameProblem(*accepted) ||
        std::find(existing.begin(), existing.end(), AsciiLower(*accepted)) != existing.end())
      Broken("the OK check accepts " + Show(text) + " as " + Show(*accepted));
  }
  // A text without blanks around it passes both checks or neither.
  if (Trim(text) == text && state.valid != accepted.has_value())
    Broken("the keystroke check and the OK check disagree on " + Show(text));
}

// ---- Layout lists -------------------------------------------------------------------------

void LayoutLists(std::string_view input) {
  ConfigDict ldict;
  for (const std::string& line : Split(input, '\n')) {
    const size_t tab = line.find('\t');
    ldict.Set(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
  }
  const std::optional<clients::LayoutLists> built = clients::BuildLayoutLists(ldict);
  if (!built) Broken("BuildLayoutLists gives nothing for a dictionary of " + std::to_string(ldict.size()) + " codes");
  const size_t n = ldict.size();
  if (built->layout_list.size() != n || built->stagefile_list.size() != n)
    Broken("the catalogue has another count of entries than the dictionary's codes");
  // Every code once, each entry beside its stage file; the preferred codes first.
  std::multiset<std::string> codes, entry_codes;
  for (const auto& [code, description] : ldict) codes.insert(code);
  size_t preferred_seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& stage = built->stagefile_list[i];
    if (!stage.starts_with(clients::kStageFilePrefix)) Broken("a stage file without its prefix: " + Show(stage));
    const std::string code = stage.substr(clients::kStageFilePrefix.size());
    entry_codes.insert(code);
    if (!built->layout_list[i].starts_with(code + " "))
      Broken("the entry " + Show(built->layout_list[i]) + " stands beside the stage file of " + Show(code));
    const auto* preferred = std::find(std::begin(clients::kPreferredLayoutCodes),
                                      std::end(clients::kPreferredLayoutCodes), code);
    if (preferred != std::end(clients::kPreferredLayoutCodes)) {
      if (i != preferred_seen) Broken("the preferred code " + code + " is not among the first entries");
      ++preferred_seen;
    }
  }
  if (codes != entry_codes) Broken("the catalogue's codes are not the dictionary's");

  // The module's catalogue and its look-ups.
  clients::MakeLayoutLists(&ldict);
  if (!(clients::CurrentLayoutLists() == *built)) Broken("MakeLayoutLists keeps another catalogue than it builds");
  const std::vector<std::string> all = clients::GetLayoutCode();
  if (all.size() != n) Broken("GetLayoutCode() gives another count of codes than entries");
  for (size_t i = 0; i < n; ++i)
    if (clients::GetLayoutCode(static_cast<std::int64_t>(i)) != all[i]) Broken("GetLayoutCode(i) is not entry i's code");
  if (clients::GetLayoutCode(-1) != all.back() || clients::GetLayoutCode(static_cast<std::int64_t>(n)) != all.front())
    Broken("GetLayoutCode counts from the end or past it wrongly");
  // An entry's code is its first word: a code of one word is found again
  // by the look-ups and stands behind its button.
  const std::vector<clients::LayoutButton> buttons = clients::LayoutButtonTexts(*built);
  if (buttons.size() != n) Broken("LayoutButtonTexts gives another count of buttons than entries");
  for (size_t i = 0; i < n; ++i) {
    const std::string code = built->stagefile_list[i].substr(clients::kStageFilePrefix.size());
    const bool one_word = !code.empty() && std::none_of(code.begin(), code.end(), [](char c) {
      return std::isspace(static_cast<unsigned char>(c));
    });
    if (!one_word) continue;
    if (all[i] != code) Broken("GetLayoutCode gives " + Show(all[i]) + " for " + Show(code));
    if (!clients::GetLayoutTitle(code, true).starts_with("(" + code + ")"))
      Broken("the whole title of " + Show(code) + " does not start with it");
    if (buttons[i].code != code) Broken("the button of " + Show(code) + " stands for " + Show(buttons[i].code));
  }
  if (codes.count("none of these") == 0 && clients::GetLayoutTitle("none of these") != clients::kUnknownLayoutTitle)
    Broken("an unknown code has a title");
  clients::ResetLayoutLists();
  if (!(clients::CurrentLayoutLists() == clients::DefaultLayoutLists())) Broken("ResetLayoutLists keeps another catalogue");
}

// ---- Registry key names -------------------------------------------------------------------

void RegistryKeys(std::string_view input) {
  const std::vector<std::string> parts = Split(input, '\n');
  const std::string name = platform::keyNameMake(parts);
  ValueVector texts;
  for (const std::string& part : parts) texts.push_back(Value::Text(part));
  if (platform::keyNameMake(Value::List(texts)) != name || platform::keyNameMake(Value::Tuple(texts)) != name)
    Broken("keyNameMake of a list of texts differs from keyNameMake of the same texts");
  if (!parts.empty() && parts.front().empty() && parts.size() > 1 &&
      name != platform::keyNameMake(std::vector<std::string>(parts.begin() + 1, parts.end())))
    Broken("an empty first part is not dropped");
  if (platform::keyNameMake(Value::List({Value::Text("a"), Value::Int(1)}))) Broken("keyNameMake takes a number");

  const std::vector<std::string> levels = Split(name, '\\');
  const bool named_root = std::any_of(platform::specialKeys.begin(), platform::specialKeys.end(),
                                      [&](const auto& root) { return root.first == levels.front(); });
  const bool names_a_key = named_root && levels.size() >= 2 &&
                           std::none_of(levels.begin(), levels.end(), [](const std::string& p) { return p.empty(); });
  platform::MemoryRegistry memory;
  {
    platform::Registry registry(memory);
    try {
      platform::RegistryKey key = registry.openKey(name, platform::KeyAll);
      if (!names_a_key) Broken("openKey opens " + Show(name));
      if (key.name() != name) Broken("the key opened for " + Show(name) + " is named " + Show(key.name()));
      if (registry.openKey(name, platform::KeyAll).key() != key.key()) Broken("opening a key again opens another handle");
      key.valueSet(Value::Text("set"), std::string("v"));
    } catch (const platform::RegistryLookupError& e) {
      if (names_a_key) Broken("openKey refuses " + Show(name) + ": " + e.what());
      return;
    } catch (const platform::RegistryError& e) {
      Broken("the memory registry fails on " + Show(name) + ": " + e.what());
    }
  }
  if (memory.open_handle_count() != 0) Broken("handles stay open after the registry is gone");
  // Created keys are found again with their letters in another case, once
  // under their parent.
  platform::Registry again(memory);
  const std::string upper = levels.front() + AsciiUpper(name.substr(levels.front().size()));
  const std::pair<Value, Value> got = again.openKey(upper).valueQuery(std::string("v"));
  if (!got.first.IsText() || got.first.AsString() != "set") Broken("the value set under " + Show(name) + " is lost in " + Show(upper));
  const std::string parent = name.substr(0, name.size() - levels.back().size() - 1);
  if (levels.size() > 2) {
    size_t found = 0;
    for (const std::string& child : again.openKey(parent).subKeyNames())
      if (AsciiLower(child) == AsciiLower(levels.back())) ++found;
    if (found != 1) Broken(std::to_string(found) + " subkeys of " + Show(parent) + " match " + Show(levels.back()));
  }
}

// ---- The table --------------------------------------------------------------------------

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"ini_read", IniRead},       {"ini_merge", IniMerge},          {"pickle_read", PickleRead},
      {"client_index", ClientIndexRoundTrip}, {"prefs_file", PrefsFile}, {"font_literal", FontLiteral},
      {"base64", Base64},          {"host_path", HostPathText},      {"guid", Guid},
      {"date_check", DateCheck},   {"code_name", CodeName},          {"layout_lists", LayoutLists},
      {"registry_keys", RegistryKeys}, {"prefs_save", PrefsSave},       {"font_button", FontButton},
  };
  return targets;
}

std::optional<Target> FindTarget(std::string_view name) {
  for (const Target& t : Targets())
    if (name == t.name) return t;
  return std::nullopt;
}

}  // namespace velmora::fuzz
