// The platform layer's fuzz targets: Windows path texts and registry key
// names.
#include "entries.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/value.h"
#include "platform/file_error.h"
#include "platform/memory_registry.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support.h"

namespace velmora::fuzz {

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

}  // namespace velmora::fuzz
