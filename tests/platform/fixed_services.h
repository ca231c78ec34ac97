// A file system for tests whose files are the host's but whose services
// beside the files (attributes, home directory, GUIDs, clock) are fixed by
// the test; attributes set are kept in memory.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "platform/dos_attributes.h"
#include "support/forwarding_file_system.h"

namespace velmora::testing {

class FixedServices : public ForwardingFileSystem {
 public:
  uint32_t Attributes(const std::string& path) override {
    auto it = attributes.find(path);
    return it == attributes.end() ? platform::kInvalidFileAttributes : it->second;
  }
  void SetAttributes(const std::string& path, uint32_t bits) override { attributes[path] = bits; }
  std::optional<std::string> HomeDirectory() override { return home; }
  std::string NewGuid() override { return guid; }
  std::time_t Now() override { return now; }

  std::map<std::string, uint32_t> attributes;
  std::optional<std::string> home;
  std::string guid = "{00000000-0000-0000-0000-000000000001}";
  std::time_t now = 0;
};

}  // namespace velmora::testing
