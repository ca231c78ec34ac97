// Registry storage: where a preference store without a file keeps its values
// (one key for the store, one subkey per preference). The store does the
// conversions; this interface does only the registry input and output, so the
// Windows implementation plugs in without the store knowing the Win32 calls.
//
// The storage made here works over the platform's registry (platform/
// registry.h): on Windows the system's, which the installed factory uses by
// default. Off Windows no store chooses the registry by itself (a store
// without a file uses a file in $HOME) and no factory is installed, so no
// registry code runs unless a test installs one (over MemoryRegistry).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/value.h"
#include "platform/registry.h"

namespace velmora::prefs {

// The key every store without a file uses.
inline constexpr const char* kRegistryKeyName = "HKEY_CURRENT_USER\\Software\\Quillbay";

// The registry key of one store. Every function throws platform::RegistryError
// (naming the key) when the system call behind it fails, except where noted.
class RegistryStorage {
 public:
  virtual ~RegistryStorage() = default;
  // Opens the store's key by its full name for reading, creating it (and its
  // ancestors) when missing.
  virtual void OpenKey(const std::string& key_name) = 0;
  // The names of the key's subkeys in the registry's order; stops quietly at
  // the first enumeration call that fails.
  virtual std::vector<std::string> SubKeyNames() = 0;
  // The data of subkey `name`'s default value (a text for REG_SZ); null when
  // the subkey has no default value or the query fails. Throws only when the
  // subkey cannot be opened.
  virtual Value ReadDefaultValue(const std::string& name) = 0;
  // Sets the key's own default value (REG_SZ).
  virtual void SetKeyDefaultValue(const std::string& text) = 0;
  // Opens subkey `name` (creating it), sets its value "Description" to
  // `description`, then its default value to `text` (both REG_SZ).
  virtual void WritePreference(const std::string& name, const std::string& description,
                               const std::string& text) = 0;
};

// The storage over `api`, with a Registry of its own (its handles are closed
// when the storage is destroyed). `api` must outlive it.
std::unique_ptr<RegistryStorage> NewRegistryStorage(platform::RegistryApi& api);

// Throws Error unless `name` can name a preference's subkey: a key name part
// is not empty and holds no backslash (which would make nested keys).
void CheckSubKeyName(const std::string& name);

using RegistryStorageFactory = std::function<std::unique_ptr<RegistryStorage>()>;

// Installs the factory that registry-backed stores use; returns the previous
// one (empty when none). Until one is installed: storage over
// platform::SystemRegistry() where there is one (Windows), else none.
RegistryStorageFactory SetRegistryStorageFactory(RegistryStorageFactory factory);

// A new registry storage from the installed factory. Throws Error ("Registry
// storage is not available on this system") when none is installed.
std::unique_ptr<RegistryStorage> NewRegistryStorage();

}  // namespace velmora::prefs
