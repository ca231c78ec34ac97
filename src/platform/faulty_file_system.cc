/*
 * Puts a counter in front of another file system: the counted operations call Step first, which
 * either returns or throws the armed fault, and reach the inner file system only after it. Opened
 * files are wrapped as well and report to the same counter, so a call number can fall on a Write
 * or Sync in the middle of a rewrite. The wrappers keep a reference to the FaultyFileSystem, which
 * must outlive them.
 */
#include "platform/faulty_file_system.h"

#include <cerrno>
#include <cstring>

namespace velmora::platform {

namespace {

// Destroying one without Close passes no Step, so the last reset in ReplaceFile is not a call that
// a fault can strike.
class FaultyFile : public WritableFile {
 public:
  FaultyFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<WritableFile> inner)
      : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}
  void Write(std::string_view bytes) override {
    // Step returns true only for a short write. Of 5 bytes 2 are written, of 1 byte none; the
    // error is ENOSPC whatever number Arm was given.
    if (fs_.Step(path_, true)) {
      inner_->Write(bytes.substr(0, bytes.size() / 2));
      throw FileError(path_, ENOSPC, "Cannot write " + path_ + ": " + std::strerror(ENOSPC));
    }
    inner_->Write(bytes);
  }
  void Sync() override {
    fs_.Step(path_);
    inner_->Sync();
  }
  void Close() override {
    fs_.Step(path_);
    inner_->Close();
  }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<WritableFile> inner_;
};

}  // namespace

// The count restarts, so `call` is relative to this point. Clearing crashed_ matters too: Disarm
// leaves it set, and Step tests it before the mode.
void FaultyFileSystem::Arm(int call, Mode mode, int error_number) {
  mode_ = mode;
  target_ = call;
  calls_ = 0;
  error_number_ = error_number;
  hit_ = false;
  crashed_ = false;
}

bool FaultyFileSystem::Step(const std::string& path, bool is_write) {
  ++calls_;
  if (crashed_) throw SimulatedCrash();
  if (mode_ == Mode::kNone || calls_ < target_) return false;
  switch (mode_) {
    case Mode::kFailOnce:
      // With target 3, calls 1 and 2 returned above, call 3 fails and call 4 passes here.
      if (calls_ != target_) return false;
      break;
    case Mode::kFailFromOn: break;
    case Mode::kShortWrite:
      // If the target call is a Sync, it passes and the next Write is struck; hit_ keeps later
      // Writes whole.
      if (!is_write || hit_) return false;
      hit_ = true;
      return true;
    case Mode::kCrash:
      hit_ = true;
      crashed_ = true;
      throw SimulatedCrash();
    case Mode::kNone: return false;
  }
  hit_ = true;
  throw FileError(path, error_number_,
                  "Injected fault on " + path + ": " + std::strerror(error_number_));
}

bool FaultyFileSystem::CanRead(const std::string& path) {
  // A fault reads as "no" without asking the inner file system. SimulatedCrash is no FileError, so
  // it still reaches the caller.
  try {
    Step(path);
  } catch (const FileError&) {
    return false;
  }
  return inner_.CanRead(path);
}

bool FaultyFileSystem::Exists(const std::string& path) {
  try {
    Step(path);
  } catch (const FileError&) {
    return false;
  }
  return inner_.Exists(path);
}

bool FaultyFileSystem::IsDirectory(const std::string& path) {
  try {
    Step(path);
  } catch (const FileError&) {
    return false;
  }
  return inner_.IsDirectory(path);
}

std::string FaultyFileSystem::ReadFile(const std::string& path, FileKind kind) {
  Step(path);
  return inner_.ReadFile(path, kind);
}

std::unique_ptr<WritableFile> FaultyFileSystem::OpenForWrite(const std::string& path) {
  Step(path);
  return std::make_unique<FaultyFile>(*this, path, inner_.OpenForWrite(path));
}

std::unique_ptr<WritableFile> FaultyFileSystem::OpenExclusive(const std::string& path,
                                                              const std::string& replacing) {
  Step(path);
  return std::make_unique<FaultyFile>(*this, path, inner_.OpenExclusive(path, replacing));
}

void FaultyFileSystem::Link(const std::string& existing, const std::string& alias) {
  Step(alias);
  inner_.Link(existing, alias);
}

void FaultyFileSystem::MakeDirectory(const std::string& path) {
  Step(path);
  inner_.MakeDirectory(path);
}

void FaultyFileSystem::Remove(const std::string& path) {
  Step(path);
  inner_.Remove(path);
}

void FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  Step(from);
  inner_.Rename(from, to);
}

void FaultyFileSystem::SyncDirectory(const std::string& path) {
  Step(path);
  inner_.SyncDirectory(path);
}

std::vector<DirEntry> FaultyFileSystem::ListDirectory(const std::string& path) {
  Step(path);
  return inner_.ListDirectory(path);
}

uint32_t FaultyFileSystem::Attributes(const std::string& path) { return inner_.Attributes(path); }

void FaultyFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  inner_.SetAttributes(path, attributes);
}

std::optional<std::string> FaultyFileSystem::HomeDirectory() { return inner_.HomeDirectory(); }

std::string FaultyFileSystem::NewGuid() { return inner_.NewGuid(); }

std::time_t FaultyFileSystem::Now() { return inner_.Now(); }

}  // namespace velmora::platform
