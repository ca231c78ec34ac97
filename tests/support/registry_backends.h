// Registry tests over two backends: the in-memory registry on every host and
// the system registry on Windows. On the system registry a test works under
// a key of its own under HKEY_CURRENT_USER, skips when that key exists
// already (never touching data it did not write), and deletes it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_registry.h"
#include "platform/registry.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/internal/utf16.h"
#endif

namespace velmora::testing {

enum class RegistryBackend { kMemory, kSystem };

// The backends of this host: the in-memory one, and the system's where there is one.
inline std::vector<RegistryBackend> RegistryBackends() {
  if (platform::SystemRegistry() == nullptr) return {RegistryBackend::kMemory};
  return {RegistryBackend::kMemory, RegistryBackend::kSystem};
}

inline std::string RegistryBackendName(const ::testing::TestParamInfo<RegistryBackend>& info) {
  return info.param == RegistryBackend::kMemory ? "Memory" : "System";
}

class RegistryFixture : public ::testing::Test {
 protected:
  // `base`: a full key name under HKEY_CURRENT_USER that the test owns.
  void Start(RegistryBackend backend, std::string base) {
    base_ = std::move(base);
    if (backend == RegistryBackend::kMemory) {
      memory_ = std::make_unique<platform::MemoryRegistry>();
      api_ = memory_.get();
      return;
    }
    api_ = platform::SystemRegistry();
#ifdef _WIN32
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SubKey().c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      api_ = nullptr;
      GTEST_SKIP() << base_ << " exists already; the test leaves it alone";
    }
    owns_system_key_ = true;
#endif
  }

  void Finish() {
#ifdef _WIN32
    if (owns_system_key_) RegDeleteTreeW(HKEY_CURRENT_USER, SubKey().c_str());
#endif
  }

  platform::RegistryApi& api() const { return *api_; }
  const std::string& base() const { return base_; }
  // The in-memory registry, or null on the system one.
  platform::MemoryRegistry* memory() const { return memory_.get(); }

 private:
#ifdef _WIN32
  std::wstring SubKey() const {
    const std::string rest = base_.substr(base_.find('\\') + 1);
    const std::u16string units = platform::internal::Utf16FromUtf8(rest);
    return std::wstring(units.begin(), units.end());
  }
  bool owns_system_key_ = false;
#endif
  std::string base_;
  std::unique_ptr<platform::MemoryRegistry> memory_;
  platform::RegistryApi* api_ = nullptr;
};

}  // namespace velmora::testing
