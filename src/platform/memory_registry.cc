/*
 * Keeps a registry as trees of nodes, one tree per special key, and answers calls with registry
 * status codes. CreateKey hands out handles that map to nodes; the other calls turn a handle back
 * into its node through Find and, where access can be refused, look up the node's full name in the
 * denied map. Nodes are not removed while the registry lives, so the raw pointers behind handles
 * stay valid.
 */
#include "platform/memory_registry.h"

#include <algorithm>
#include <vector>

#include "common/text.h"

namespace velmora::platform {

// One key with its subkeys and values. A parent owns its children through unique_ptr, so inserting
// a sibling moves the pointers but not the nodes, and a Node* held by a handle or a child survives
// it.
struct MemoryRegistry::Node {
  struct Entry {
    std::string name;
    std::uint32_t type;
    std::string data;
  };
  std::string name;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;  // sorted by lower-case name
  std::vector<Entry> values;                    // in the order first set

  std::string FullName() const { return parent ? parent->FullName() + '\\' + name : name; }

  Node* Child(std::string_view child_name) const {
    for (const auto& child : children)
      if (AsciiIEquals(child->name, child_name)) return child.get();
    return nullptr;
  }
  // Does not look for an existing child of that name, so callers try Child first. The new node
  // goes before the first greater lower-case name: adding "Apple" to "Alpha", "beta" puts it at
  // index 1.
  Node* AddChild(std::string child_name) {
    auto node = std::make_unique<Node>();
    node->name = std::move(child_name);
    node->parent = this;
    const std::string lower = AsciiLower(node->name);
    auto at = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return AsciiLower(c->name) > lower; });
    return children.insert(at, std::move(node))->get();
  }
  // The pointer returned is good only until a value is added, since the vector may then move its
  // entries.
  Entry* FindValue(std::string_view value_name) {
    for (Entry& e : values)
      if (AsciiIEquals(e.name, value_name)) return &e;
    return nullptr;
  }
};

MemoryRegistry::MemoryRegistry() {
  // Find relies on roots_ having the same order as specialKeys, which may list at most the four
  // keys roots_ has room for.
  for (size_t i = 0; i < specialKeys.size(); ++i) {
    roots_[i] = std::make_unique<Node>();
    roots_[i]->name = specialKeys[i].first;
  }
}

// Defined here because destroying the owned nodes needs the complete Node type, which the header
// only declares.
MemoryRegistry::~MemoryRegistry() = default;

void MemoryRegistry::Deny(const std::string& key_name, unsigned accesses) {
  // Replaces the earlier set instead of adding to it. The name must have the form FullName gives,
  // apart from case, or it never matches.
  denied_[AsciiLower(key_name)] = accesses;
}

MemoryRegistry::Node* MemoryRegistry::Find(RegistryHandle handle) const {
  for (size_t i = 0; i < specialKeys.size(); ++i)
    if (specialKeys[i].second == handle) return roots_[i].get();
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second;
}

bool MemoryRegistry::Denied(const Node& node, unsigned access) const {
  auto it = denied_.find(AsciiLower(node.FullName()));
  return it != denied_.end() && (it->second & access) != 0;
}

long MemoryRegistry::CreateKey(RegistryHandle parent, const std::string& sub_key, RegistryHandle& result) {
  Node* node = Find(parent);
  if (node == nullptr) return kRegistryInvalidHandle;
  if (!sub_key.empty() && sub_key.front() == '\\') return kRegistryInvalidParameter;
  // With an empty name this block is skipped, so the parent's own kCreate refusal is not
  // consulted.
  if (!sub_key.empty()) {
    // Every level is checked before anything is created, as one system call.
    std::vector<std::string> parts = Split(sub_key, '\\');
    if (!parts.empty() && parts.back().empty()) parts.pop_back();  // a trailing backslash
    std::string full = node->FullName();
    for (const std::string& part : parts) {
      // For A\B under a root R this checks R\A and then R\A\B, so a refusal on a middle level also
      // stops the call.
      full += '\\' + part;
      auto it = denied_.find(AsciiLower(full));
      if (it != denied_.end() && (it->second & kCreate) != 0) return kRegistryAccessDenied;
      if (part.empty()) return kRegistryInvalidParameter;
    }
    for (const std::string& part : parts) {
      Node* child = node->Child(part);
      node = child ? child : node->AddChild(part);
    }
  }
  // Handles run 0x100, 0x104, 0x108 and are not reused after closing. Opening one key twice gives
  // two handles to the same node, each closed separately.
  result = next_handle_;
  next_handle_ += 4;
  handles_.emplace(result, node);
  return kRegistrySuccess;
}

long MemoryRegistry::QueryValue(RegistryHandle key, const std::string* value_name, std::uint32_t& type,
                                std::string& data) {
  Node* node = Find(key);
  if (node == nullptr) return kRegistryInvalidHandle;
  if (Denied(*node, kQueryValue)) return kRegistryAccessDenied;
  // A null name and an empty name both reach the value stored under the empty name.
  Node::Entry* entry = node->FindValue(value_name ? *value_name : std::string());
  if (entry == nullptr) return kRegistryNotFound;
  type = entry->type;
  data = entry->data;
  return kRegistrySuccess;
}

long MemoryRegistry::EnumKey(RegistryHandle key, std::uint32_t index, std::string& name) {
  Node* node = Find(key);
  if (node == nullptr) return kRegistryInvalidHandle;
  if (Denied(*node, kEnumerate)) return kRegistryAccessDenied;
  if (index >= node->children.size()) return kRegistryNoMoreItems;
  // The index is a position in the sorted list, so a key created during an enumeration can shift
  // the ones after it.
  name = node->children[index]->name;
  return kRegistrySuccess;
}

long MemoryRegistry::EnumValue(RegistryHandle key, std::uint32_t index, std::string& name, std::uint32_t& type,
                               std::string& data) {
  Node* node = Find(key);
  if (node == nullptr) return kRegistryInvalidHandle;
  if (Denied(*node, kEnumerate)) return kRegistryAccessDenied;
  if (index >= node->values.size()) return kRegistryNoMoreItems;
  const Node::Entry& entry = node->values[index];
  name = entry.name;
  type = entry.type;
  data = entry.data;
  return kRegistrySuccess;
}

long MemoryRegistry::SetValue(RegistryHandle key, const std::string* value_name, std::uint32_t reserved,
                              std::uint32_t type, std::string_view data) {
  Node* node = Find(key);
  if (node == nullptr) return kRegistryInvalidHandle;
  if (reserved != 0) return kRegistryInvalidParameter;
  if (Denied(*node, kSetValue)) return kRegistryAccessDenied;
  const std::string name = value_name ? *value_name : std::string();
  // Overwriting keeps the value's position and the spelling of its name from the first set.
  if (Node::Entry* entry = node->FindValue(name)) {
    entry->type = type;
    entry->data = std::string(data);
  } else {
    node->values.push_back({name, type, std::string(data)});
  }
  return kRegistrySuccess;
}

long MemoryRegistry::CloseKey(RegistryHandle key) {
  // Closing a root key succeeds without effect, and the key stays usable.
  for (const auto& [name, root] : specialKeys)
    if (root == key) return kRegistrySuccess;
  return handles_.erase(key) ? kRegistrySuccess : kRegistryInvalidHandle;
}

}  // namespace velmora::platform
