#include "prefs/registry_storage.h"

#include <utility>

#include "prefs/errors.h"

namespace velmora::prefs {

namespace {

RegistryStorageFactory& Factory() {
  static RegistryStorageFactory factory;
  return factory;
}

}  // namespace

RegistryStorageFactory SetRegistryStorageFactory(RegistryStorageFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<RegistryStorage> NewRegistryStorage() {
  if (!Factory()) throw Error("Registry storage is not available on this system");
  return Factory()();
}

}  // namespace velmora::prefs
