/*
 * Keeps a store's preferences as registry subkeys beneath one open key. `OpenKey` has to run
 * first, since the other operations reach the registry through `Key()`, which throws while nothing
 * is open. Stores obtain their storage from a process-wide factory, which starts out as the system
 * one and can be swapped at run time.
 */
#include "prefs/registry_storage.h"

#include <optional>
#include <utility>

#include "prefs/errors.h"

namespace velmora::prefs {

namespace {

// One store's key: opened once, its subkeys opened through the same Registry.
class KeyStorage : public RegistryStorage {
 public:
  explicit KeyStorage(platform::RegistryApi& api) : registry_(api) {}

  void OpenKey(const std::string& key_name) override { key_.emplace(registry_.openKey(key_name)); }
  std::vector<std::string> SubKeyNames() override { return Key().subKeyNames(); }
  Value ReadDefaultValue(const std::string& name) override { return SubKey(name).valueQuery().first; }
  void SetKeyDefaultValue(const std::string& text) override { Key().valueSet(Value::Text(text)); }
  void WritePreference(const std::string& name, const std::string& description,
                       const std::string& text) override {
    // Checked before `SubKey`, which creates what it opens: "a\b" would otherwise leave a key b
    // nested under a.
    CheckSubKeyName(name);
    platform::RegistryKey sub_key = SubKey(name);
    // The default value goes last because the store's reader skips a subkey without one, so a new
    // subkey whose write stops here counts as holding nothing.
    sub_key.valueSet(Value::Text(description), "Description");
    sub_key.valueSet(Value::Text(text));
  }

 private:
  platform::RegistryKey& Key() {
    if (!key_) throw Error("The registry key of the store is not open");
    return *key_;
  }
  platform::RegistryKey SubKey(const std::string& name) { return registry_.openKey(Key().name() + '\\' + name); }

  platform::Registry registry_;
  std::optional<platform::RegistryKey> key_;
};

RegistryStorageFactory SystemFactory() {
  platform::RegistryApi* api = platform::SystemRegistry();
  if (api == nullptr) return {};
  return [api] { return NewRegistryStorage(*api); };
}

RegistryStorageFactory& Factory() {
  // Built on the first call, so it is ready even for a caller running during static
  // initialization.
  static RegistryStorageFactory factory = SystemFactory();
  return factory;
}

}  // namespace

std::unique_ptr<RegistryStorage> NewRegistryStorage(platform::RegistryApi& api) {
  return std::make_unique<KeyStorage>(api);
}

void CheckSubKeyName(const std::string& name) {
  if (name.empty()) throw Error("A preference without a name cannot be kept in the registry");
  if (name.find('\\') != std::string::npos)
    throw Error("The preference name \"" + name + "\" holds a backslash, which a registry key name cannot hold");
}

RegistryStorageFactory SetRegistryStorageFactory(RegistryStorageFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<RegistryStorage> NewRegistryStorage() {
  // An empty `std::function` would throw `std::bad_function_call` when called, which callers
  // catching `Error` would miss.
  if (!Factory()) throw Error("Registry storage is not available on this system");
  return Factory()();
}

}  // namespace velmora::prefs
