// The INI store's fuzz targets: reading, and the merge writer.
#include "entries.h"

#include "common/config_dict.h"
#include "inistore/ini.h"
#include "platform/file_system.h"
#include "support.h"

namespace velmora::fuzz {

namespace {

bool IsIniSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

}  // namespace velmora::fuzz
