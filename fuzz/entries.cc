#include "entries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "clients/client_index.h"
#include "clients/error.h"
#include "clients/guid.h"
#include "clients/index_table.h"
#include "common/config_dict.h"
#include "common/text.h"
#include "common/value.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "prefs/base64.h"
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
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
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
  std::string ReadFile(const std::string& path) override {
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
    explicit File(std::string& target) : target(target) {}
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

// ---- Windows path texts ---------------------------------------------------------------

namespace {

// A drives folder of the fuzzer's own, with a few folders whose names differ
// from the path texts in letter case, made once per process and removed at
// exit (the text is never destroyed, so the exit handler can still use it).
const std::string& FuzzDrives() {
  static const std::string* const root = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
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
    ::setenv("VELMORA_DRIVES", FuzzDrives().c_str(), 1);
  }
  ~DrivesForCall() {
    if (old_) ::setenv("VELMORA_DRIVES", old_->c_str(), 1);
    else ::unsetenv("VELMORA_DRIVES");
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

// ---- The table --------------------------------------------------------------------------

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"ini_read", IniRead},       {"ini_merge", IniMerge},          {"pickle_read", PickleRead},
      {"client_index", ClientIndexRoundTrip}, {"prefs_file", PrefsFile}, {"font_literal", FontLiteral},
      {"base64", Base64},          {"host_path", HostPathText},      {"guid", Guid},
  };
  return targets;
}

std::optional<Target> FindTarget(std::string_view name) {
  for (const Target& t : Targets())
    if (name == t.name) return t;
  return std::nullopt;
}

}  // namespace velmora::fuzz
