// A file system for tests that passes every call on to another one (the real
// one unless told otherwise). A test derives from it and overrides only the
// calls it wants to refuse, fail or watch; everything else, the services
// beside the files (attributes, home, GUIDs, clock) included, behaves as
// the inner file system does.
//
// OpenDirectory, OpenExclusive and Link are not passed on: the base class's
// versions go through this object's ListDirectory, IsDirectory, ReadFile and
// OpenForWrite, so an override of those sees a scan's accesses and every
// write too (a test runs one process, so it needs no hold against others).
//
//   struct NoWrites : ForwardingFileSystem {
//     std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& p) override {
//       throw platform::FileError(p, ENOSPC, "Cannot open " + p);
//     }
//   } no_writes;
//   platform::ScopedFileSystem use(no_writes);
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace velmora::testing {

class ForwardingFileSystem : public platform::FileSystem {
 public:
  explicit ForwardingFileSystem(platform::FileSystem& inner = platform::RealFileSystem())
      : inner_(inner) {}

  bool CanRead(const std::string& path) override { return inner_.CanRead(path); }
  bool Exists(const std::string& path) override { return inner_.Exists(path); }
  bool IsDirectory(const std::string& path) override { return inner_.IsDirectory(path); }
  std::string ReadFile(const std::string& path, platform::FileKind kind = platform::FileKind::kAny) override {
    return inner_.ReadFile(path, kind);
  }
  std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& path) override {
    return inner_.OpenForWrite(path);
  }
  void MakeDirectory(const std::string& path) override { inner_.MakeDirectory(path); }
  void Remove(const std::string& path) override { inner_.Remove(path); }
  void Rename(const std::string& from, const std::string& to) override { inner_.Rename(from, to); }
  void SyncDirectory(const std::string& path) override { inner_.SyncDirectory(path); }
  std::vector<platform::DirEntry> ListDirectory(const std::string& path) override {
    return inner_.ListDirectory(path);
  }

  uint32_t Attributes(const std::string& path) override { return inner_.Attributes(path); }
  void SetAttributes(const std::string& path, uint32_t attributes) override {
    inner_.SetAttributes(path, attributes);
  }
  std::optional<std::string> HomeDirectory() override { return inner_.HomeDirectory(); }
  std::string NewGuid() override { return inner_.NewGuid(); }
  std::time_t Now() override { return inner_.Now(); }

 protected:
  platform::FileSystem& inner() { return inner_; }

 private:
  platform::FileSystem& inner_;
};

}  // namespace velmora::testing
