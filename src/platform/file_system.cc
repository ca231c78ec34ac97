#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/text.h"
#include "platform/internal/host.h"
#include "platform/paths.h"

namespace velmora::platform {

namespace internal {

// The error keeps the path text as given, while the message shows it converted.
void Fail(const std::string& path, const char* what, int err) {
  throw FileError(path, err,
                  std::string(what) + " " + PathForMessage(path) + ": " + std::strerror(err));
}

std::string Child(const std::string& dir, const std::string& name) {
  // "/" and "x" give "/x" without a doubled separator, and an empty directory gives the bare name.
  return dir.empty() || IsSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

bool IsEntryName(const std::string& name) {
  // A backslash separates path components in the path texts that handles
  // over path operations build; on Windows a colon names a drive or a stream.
  // (One pass over the name: find_first_of would search the set for every character.)
  for (const char c : name) {
#ifdef _WIN32
    if (c == ':') return false;
#endif
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return !name.empty() && name != "." && name != "..";
}

void FailEntryName(const std::string& dir, const std::string& name) {
  Fail(Child(dir, name), "Not an entry name:", EINVAL);
}

void FailNotRegular(const std::string& path) {
  throw FileError(path, EINVAL, "Cannot read " + PathForMessage(path) + ": it is no regular file");
}

void FailTooLarge(const std::string& path, FileKind kind) {
  throw FileError(path, EFBIG,
                  "Cannot read " + PathForMessage(path) + ": it holds more than the " +
                      std::to_string(ReadLimit(kind) >> 20) + " MiB that such a file may have");
}

}  // namespace internal

namespace {

using internal::Child;
using internal::Fail;
using internal::FailEntryName;
using internal::IsEntryName;

// A DirectoryHandle over a file system's path operations.
class PathDirectory : public DirectoryHandle {
 public:
  PathDirectory(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  void Walk(const std::function<bool(const DirEntry&)>& visit) override {
    for (const DirEntry& e : fs_.ListDirectory(path_))
      if (!visit(e)) return;
  }
  std::unique_ptr<DirectoryHandle> OpenSubdirectory(const std::string& name) override {
    if (!IsEntryName(name)) FailEntryName(path_, name);
    std::string child = Child(path_, name);
    if (!fs_.IsDirectory(child)) Fail(child, "Cannot open directory", ENOTDIR);
    return std::make_unique<PathDirectory>(fs_, std::move(child));
  }
  std::string ReadFile(const std::string& name, FileKind kind) override {
    if (!IsEntryName(name)) FailEntryName(path_, name);
    return fs_.ReadFile(Child(path_, name), kind);
  }
  uint32_t Attributes() override { return fs_.Attributes(path_); }

 private:
  FileSystem& fs_;
  std::string path_;
};

// Null stands for the real file system, so Fs() works before any swap.
FileSystem* current = nullptr;

}  // namespace

size_t ReadLimit(FileKind kind) {
  switch (kind) {
    case FileKind::kIni:
    case FileKind::kPreferencePage:
    case FileKind::kPickle:
      return size_t{64} << 20;
    case FileKind::kClientIndex:
    case FileKind::kAny:
      break;
  }
  return size_t{256} << 20;
}

std::vector<DirEntry> DirectoryHandle::List() {
  std::vector<DirEntry> out;
  out.reserve(8);  // a client folder's few entries without growing step by step
  Walk([&](const DirEntry& e) {
    out.push_back(e);
    return true;
  });
  return out;
}

std::unique_ptr<WritableFile> FileSystem::OpenExclusive(const std::string& path, const std::string&) {
  return OpenForWrite(path);
}

void FileSystem::Link(const std::string& existing, const std::string& alias) {
  const std::string bytes = ReadFile(existing, FileKind::kAny);
  auto file = OpenForWrite(alias);
  file->Write(bytes);
  file->Sync();
  file->Close();
}

std::unique_ptr<DirectoryHandle> FileSystem::OpenDirectory(const std::string& path) {
  if (!IsDirectory(path)) Fail(path, "Cannot open directory", ENOTDIR);
  return std::make_unique<PathDirectory>(*this, path);
}

// The host's file system overrides every one of these, so they do not come
// back here.
uint32_t FileSystem::Attributes(const std::string& path) { return RealFileSystem().Attributes(path); }
void FileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  RealFileSystem().SetAttributes(path, attributes);
}
std::optional<std::string> FileSystem::HomeDirectory() { return RealFileSystem().HomeDirectory(); }
std::string FileSystem::NewGuid() { return RealFileSystem().NewGuid(); }
std::time_t FileSystem::Now() { return RealFileSystem().Now(); }
void FileSystem::Pause(int milliseconds) { RealFileSystem().Pause(milliseconds); }

// Looked up at each call; a reference kept from here does not follow a later swap.
FileSystem& Fs() { return current != nullptr ? *current : RealFileSystem(); }

// Nested scopes must end in reverse order, since each one puts back the pointer it found.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(current) { current = &fs; }
ScopedFileSystem::~ScopedFileSystem() { current = previous_; }

bool WildcardMatch(std::string_view pattern, std::string_view name) {
#ifdef _WIN32
  // Windows' own rule: a final ".*" also matches the end of a name without
  // a dot ("stages.*" finds "Stages", whose trailing period Windows dropped).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos && WildcardMatch(pattern.substr(0, pattern.size() - 2), name))
    return true;
#endif
  // star is the last "*" seen and mark the name position where its run ends. On a mismatch the run
  // grows by one byte and matching resumes behind the star. "*ab" on "aab" first matches "a",
  // fails on the second "a", then restarts at n = 1 and succeeds.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  // Folds ASCII letters only; other bytes must be equal, so accented letters in UTF-8 stay
  // case-sensitive.
  auto eq = [](char a, char b) {
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    return a == b;
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || eq(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so anything but stars left in the pattern fails: "a?" does not match
  // "a".
  return p == pattern.size();
}

std::vector<std::string> ListPattern(std::string_view pattern) {
  size_t pos = pattern.find_last_of("\\/");
  std::string dir = pos == std::string_view::npos ? "." : std::string(pattern.substr(0, pos + 1));
  std::string prefix = pos == std::string_view::npos ? "" : dir;
  std::string_view last = pos == std::string_view::npos ? pattern : pattern.substr(pos + 1);
  std::vector<std::string> out;
  std::vector<DirEntry> entries;
  try {
    entries = Fs().ListDirectory(dir);
  } catch (const FileError&) {
    // Any FileError from the listing ends here, not just a missing directory.
    return out;
  }
  for (const DirEntry& e : entries)
    if (WildcardMatch(last, e.name)) out.push_back(prefix + e.name);
  return out;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  // Opening empties the file, so a later failure leaves it empty or partly written.
  auto file = Fs().OpenForWrite(path);
  file->Write(bytes);
  file->Sync();
  file->Close();
}

namespace {

// Whether a rename failed because its target is held by another program
// for now. On Windows a sharing violation comes as EACCES (as does a
// virus scanner's hold), and a read-only target was refused before.
bool IsBusy(const FileError& e) {
#ifdef _WIN32
  return e.error_number() == EBUSY || e.error_number() == EACCES;
#else
  return e.error_number() == EBUSY;
#endif
}

}  // namespace

void RenameReplacing(const std::string& from, const std::string& to) {
  constexpr int kTries = 10;
  constexpr int kStepMs = 25;
  int waited_ms = 0;
  for (int attempt = 1;; ++attempt) {
    try {
      Fs().Rename(from, to);
      return;
    } catch (const FileError& e) {
      if (!IsBusy(e)) throw;
      if (attempt == kTries) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", waited_ms / 1000.0);
        throw FileError(e.path(), e.error_number(),
                        std::string(e.what()) + " (tried " + std::to_string(kTries) + " times over " + seconds +
                            " seconds)");
      }
    }
    Fs().Pause(kStepMs * attempt);
    waited_ms += kStepMs * attempt;
  }
}

void ReplaceFile(const std::string& path, std::string_view bytes, std::string_view suffix,
                 SyncDirectory sync) {
  const std::string sibling = path + std::string(suffix);
  // Held until the sibling has its new name, so that no other writer can
  // empty it before.
  // When this fails, what stands under the sibling's name is not ours: left alone.
  std::unique_ptr<WritableFile> file = Fs().OpenExclusive(sibling, path);
  try {
    file->Write(bytes);
    file->Sync();
    RenameReplacing(sibling, path);
  } catch (const FileError&) {
    try {
      if (Fs().Exists(sibling)) Fs().Remove(sibling);
    } catch (const FileError&) {
    }
    throw;
  }
  if (sync == SyncDirectory::kYes) {
    std::string dir = DirName(path);
    Fs().SyncDirectory(dir.empty() ? "." : dir);
  }
  file.reset();  // ends the hold; the data was synced, so a close error means nothing
}

}  // namespace velmora::platform
