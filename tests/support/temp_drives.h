// A fresh drives folder for a test: sets $VELMORA_DRIVES to a new temporary
// directory holding an empty drive c, and removes it all afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host_env.h"
#include "support/host_files.h"

namespace velmora::testing {

class TempDrives {
 public:
  TempDrives() {
    root_ = MakeTempFolder("velmora");
    std::filesystem::create_directories(root_ / "c");
    const char* old = std::getenv("VELMORA_DRIVES");
    if (old != nullptr) old_ = old, had_old_ = true;
    SetEnv("VELMORA_DRIVES", root_.string());
  }
  ~TempDrives() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    if (had_old_) SetEnv("VELMORA_DRIVES", old_);
    else UnsetEnv("VELMORA_DRIVES");
  }
  // The host folder that stands for C:\.
  std::filesystem::path c() const { return root_ / "c"; }
  const std::filesystem::path& root() const { return root_; }

  // Writes a host file (creating folders) relative to drive c.
  void Write(const std::string& relative, const std::string& bytes) const {
    WriteHostFile(c() / relative, bytes);
  }
  // A host file relative to drive c; "" when it is missing.
  std::string Read(const std::string& relative) const { return ReadHostFile(c() / relative); }

 private:
  std::filesystem::path root_;
  std::string old_;
  bool had_old_ = false;
};

}  // namespace velmora::testing
