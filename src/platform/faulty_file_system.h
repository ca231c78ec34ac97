// A fault-injecting FileSystem for tests of every rewrite. It forwards to
// another file system and counts the file operations (every file method,
// and every Write, Sync and Close of an open file, is one call; the services
// beside the files, Attributes to Now, are forwarded uncounted and never
// fail). At a chosen call it can:
//   kFailOnce   - fail that call with `error_number`, later calls succeed;
//   kFailFromOn - fail that call and all later ones;
//   kShortWrite - a Write at or after that call writes half its bytes, then
//                 fails with ENOSPC;
//   kCrash      - stop as a crash would: that call and every later one throw
//                 SimulatedCrash without touching the disk.
//
//   FaultyFileSystem faulty(RealFileSystem());
//   faulty.Arm(3, FaultyFileSystem::Mode::kFailOnce, EIO);
//   ScopedFileSystem use(faulty);
#pragma once

#include <stdexcept>

#include "platform/file_system.h"

namespace velmora::platform {

struct SimulatedCrash : std::runtime_error {
  SimulatedCrash() : std::runtime_error("simulated crash") {}
};

class FaultyFileSystem : public FileSystem {
 public:
  enum class Mode { kNone, kFailOnce, kFailFromOn, kShortWrite, kCrash };

  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}
  // Stacks on another one (or a subclass) instead of copying it, as the
  // implicit copy constructor would, with the inner one's own inner.
  explicit FaultyFileSystem(FaultyFileSystem& inner) : inner_(inner) {}
  FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

  // Arms a fault at the call numbered `call` (1 is the first call after Arm).
  void Arm(int call, Mode mode, int error_number = 5 /* EIO */);
  void Disarm() { mode_ = Mode::kNone; }
  int calls() const { return calls_; }
  // Whether the armed fault has struck since Arm.
  bool fault_hit() const { return hit_; }

  bool CanRead(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  std::string ReadFile(const std::string& path, FileKind kind = FileKind::kAny) override;
  std::unique_ptr<WritableFile> OpenForWrite(const std::string& path) override;
  std::unique_ptr<WritableFile> OpenExclusive(const std::string& path,
                                              const std::string& replacing = "") override;
  void Link(const std::string& existing, const std::string& alias) override;
  void MakeDirectory(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void SyncDirectory(const std::string& path) override;
  std::vector<DirEntry> ListDirectory(const std::string& path) override;
  uint32_t Attributes(const std::string& path) override;
  void SetAttributes(const std::string& path, uint32_t attributes) override;
  std::optional<std::string> HomeDirectory() override;
  std::string NewGuid() override;
  std::time_t Now() override;

  // Counts one call; throws when the armed fault applies. `is_write` marks a
  // Write, for kShortWrite (which then returns true instead of throwing, and
  // the caller writes half).
  bool Step(const std::string& path, bool is_write = false);

 private:
  FileSystem& inner_;
  Mode mode_ = Mode::kNone;
  int target_ = 0;
  int calls_ = 0;
  int error_number_ = 5;
  bool hit_ = false;
  bool crashed_ = false;
};

}  // namespace velmora::platform
