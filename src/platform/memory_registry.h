// A registry held in memory, for tests on every host. It follows the Win32
// rules that Registry and the preference store rely on:
//   - CreateKey creates a missing key and opens an existing one, level by
//     level along a subkey name with backslashes; the empty name gives a new
//     handle to the parent; key names match without regard to ASCII case and
//     keep the case they were created with;
//   - EnumKey lists subkeys sorted without regard to case, EnumValue lists
//     values in the order they were first set; both answer
//     kRegistryNoMoreItems past the last index;
//   - data is kept exactly as set (REG_SZ with its terminating NUL);
//   - a call on a handle that is not open answers kRegistryInvalidHandle.
// Denied access is injected per key with Deny(); the call answers
// kRegistryAccessDenied as Windows does for a key whose access list refuses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace velmora::platform {

class MemoryRegistry : public RegistryApi {
 public:
  // What Deny() refuses on a key.
  enum Access : unsigned {
    kCreate = 1,     // CreateKey of the key (creating or opening it)
    kSetValue = 2,   // SetValue on it
    kQueryValue = 4, // QueryValue on it
    kEnumerate = 8,  // EnumKey and EnumValue on it
  };

  MemoryRegistry();
  ~MemoryRegistry() override;

  // Refuses `accesses` (a set of Access bits) on the key `key_name` (a full
  // key name; the key need not exist yet). 0 lifts the refusal.
  void Deny(const std::string& key_name, unsigned accesses);
  // The number of handles open (root keys are not counted).
  size_t open_handle_count() const { return handles_.size(); }

  long CreateKey(RegistryHandle parent, const std::string& sub_key, RegistryHandle& result) override;
  long QueryValue(RegistryHandle key, const std::string* value_name, std::uint32_t& type,
                  std::string& data) override;
  long EnumKey(RegistryHandle key, std::uint32_t index, std::string& name) override;
  long EnumValue(RegistryHandle key, std::uint32_t index, std::string& name, std::uint32_t& type,
                 std::string& data) override;
  long SetValue(RegistryHandle key, const std::string* value_name, std::uint32_t reserved,
                std::uint32_t type, std::string_view data) override;
  long CloseKey(RegistryHandle key) override;

 private:
  struct Node;
  Node* Find(RegistryHandle handle) const;
  bool Denied(const Node& node, unsigned access) const;

  std::unique_ptr<Node> roots_[4];
  std::map<RegistryHandle, Node*> handles_;
  RegistryHandle next_handle_ = 0x100;
  std::map<std::string, unsigned> denied_;  // lower-case full key name -> Access bits
};

}  // namespace velmora::platform
