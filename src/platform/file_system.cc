#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "platform/dos_attributes.h"
#include "platform/paths.h"

namespace velmora::platform {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw FileError(path, err,
                  std::string(what) + " " + DisplayText(path) + ": " + std::strerror(err));
}

// Reads the rest of the open file `fd` (whose fstat gave `st`) into `data`
// and closes it; returns 0, or the errno of a failed read. A short read that
// reaches the size fstat gave is the end of a regular file, so a small file
// takes one read; files that report no size (as those of /proc do) are read
// to the end.
int ReadOpenFile(int fd, const struct stat& st, std::string& data) {
  const auto size = static_cast<size_t>(st.st_size);
  const bool sized = S_ISREG(st.st_mode) && size > 0;
  data.resize(sized ? size + 1 : 4096);
  size_t got = 0;
  while (true) {
    if (got == data.size()) data.resize(data.size() * 2);
    size_t want = data.size() - got;
    ssize_t n = ::read(fd, data.data() + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (sized && static_cast<size_t>(n) < want && got >= size) break;
  }
  ::close(fd);
  data.resize(got);
  return 0;
}

// "dir/name" for messages and for the path-based handle.
std::string Child(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir + name : dir + "/" + name;
}

// Whether `name` names an entry of a directory, not a path that leads
// elsewhere.
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

[[noreturn]] void FailEntryName(const std::string& dir, const std::string& name) {
  Fail(Child(dir, name), "Not an entry name:", EINVAL);
}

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
  std::string ReadFile(const std::string& name) override {
    if (!IsEntryName(name)) FailEntryName(path_, name);
    return fs_.ReadFile(Child(path_, name));
  }
  uint32_t Attributes() override { return GetFileAttributes(path_); }

 private:
  FileSystem& fs_;
  std::string path_;
};

// A DirectoryHandle over an open descriptor: every call is relative to it.
// Its path text, needed for messages only, is kept as the parent's (shared)
// and its own name, and joined when a message needs it.
class PosixDirectory : public DirectoryHandle {
 public:
  PosixDirectory(std::shared_ptr<const std::string> parent, std::string name, int fd)
      : parent_(std::move(parent)), name_(std::move(name)), fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  void Walk(const std::function<bool(const DirEntry&)>& visit) override {
    alignas(8) char buf[32768];
    DirEntry entry;
    // From the start, also when walked before.
    if (walked_ && ::lseek(fd_, 0, SEEK_SET) != 0) Fail(Path(), "Cannot list", errno);
    walked_ = true;
    while (true) {
      ssize_t n = ::getdents64(fd_, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(Path(), "Cannot list", errno);
      }
      if (n == 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
        at += e->d_reclen;
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        entry.name.assign(name);
        entry.is_directory = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
          struct stat st;
          entry.is_directory = ::fstatat(fd_, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!visit(entry)) return;
      }
    }
  }

  std::unique_ptr<DirectoryHandle> OpenSubdirectory(const std::string& name) override {
    if (!IsEntryName(name)) FailEntryName(Path(), name);
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(Child(Path(), name), "Cannot open directory", errno);
    if (!shared_path_) shared_path_ = std::make_shared<const std::string>(Path());
    return std::make_unique<PosixDirectory>(shared_path_, name, fd);
  }

  std::string ReadFile(const std::string& name) override {
    if (!IsEntryName(name)) FailEntryName(Path(), name);
    // Non-blocking, so that a FIFO of that name cannot hold the caller up.
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) Fail(Child(Path(), name), "Cannot open", errno);
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode)) err = EINVAL;
    if (err != 0) {
      ::close(fd);
      Fail(Child(Path(), name), "Cannot read", err);
    }
    std::string data;
    if (int read_err = ReadOpenFile(fd, st, data); read_err != 0)
      Fail(Child(Path(), name), "Cannot read", read_err);
    return data;
  }

  uint32_t Attributes() override {
    char buf[256];
    ssize_t n = ::fgetxattr(fd_, kDosAttribName, buf, sizeof buf);
    uint32_t attributes = n > 0 ? ParseDosAttrib(std::string(buf, static_cast<size_t>(n))) : 0;
    return attributes | kAttributeDirectory;
  }

 private:
  std::string Path() const { return parent_ ? Child(*parent_, name_) : name_; }

  std::shared_ptr<const std::string> parent_;  // null for a directory opened by path
  std::string name_;                           // then the whole path text
  std::shared_ptr<const std::string> shared_path_;  // this one's, for its children
  int fd_;
  bool walked_ = false;
};

class PosixFile : public WritableFile {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(path_, "Cannot write", errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void Sync() override {
    if (::fsync(fd_) != 0) Fail(path_, "Cannot flush", errno);
  }
  void Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) Fail(path_, "Cannot close", errno);
  }

 private:
  std::string path_;
  int fd_;
};

// `call` (a system call on a host path, -1 and errno on failure) on the path
// as spelt first, and only when that names nothing on the path HostPath
// finds without regard to case: the usual case costs no look-up of its own.
template <typename Call>
int OnHostPath(const std::string& path, Call call) {
  const std::string exact = ExactHostPath(path);
  const int result = call(exact);
  if (result >= 0 || (errno != ENOENT && errno != ENOTDIR)) return result;
  const int saved = errno;
  const std::string host = HostPath(path);
  if (host == exact) {
    errno = saved;
    return result;
  }
  return call(host);
}

class PosixFileSystem : public FileSystem {
 public:
  bool CanRead(const std::string& path) override {
    if (path.empty()) return false;  // names nothing, as on Windows
    try {
      return OnHostPath(path, [](const std::string& host) { return ::access(host.c_str(), R_OK); }) == 0;
    } catch (const FileError&) {
      return false;
    }
  }
  bool Exists(const std::string& path) override {
    if (path.empty()) return false;  // names nothing, as on Windows
    try {
      struct stat st;
      return OnHostPath(path, [&](const std::string& host) { return ::stat(host.c_str(), &st); }) == 0;
    } catch (const FileError&) {
      return false;
    }
  }
  bool IsDirectory(const std::string& path) override {
    if (path.empty()) return false;  // names nothing, as on Windows
    try {
      struct stat st;
      return OnHostPath(path, [&](const std::string& host) { return ::stat(host.c_str(), &st); }) == 0 &&
             S_ISDIR(st.st_mode);
    } catch (const FileError&) {
      return false;
    }
  }
  std::string ReadFile(const std::string& path) override {
    int fd = OnHostPath(path, [](const std::string& host) { return ::open(host.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) Fail(path, "Cannot open", errno);
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    if (err != 0) {
      ::close(fd);
      Fail(path, "Cannot read", err);
    }
    std::string data;
    if (int read_err = ReadOpenFile(fd, st, data); read_err != 0) Fail(path, "Cannot read", read_err);
    return data;
  }
  std::unique_ptr<WritableFile> OpenForWrite(const std::string& path) override {
    std::string host = HostPath(path);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail(path, "Cannot open for writing", errno);
    return std::make_unique<PosixFile>(path, fd);
  }
  void MakeDirectory(const std::string& path) override {
    if (::mkdir(HostPath(path).c_str(), 0777) != 0) Fail(path, "Cannot create directory", errno);
  }
  void Remove(const std::string& path) override {
    std::string host = HostPath(path);
    struct stat st;
    int rc = (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ::rmdir(host.c_str())
                                                                       : ::unlink(host.c_str());
    if (rc != 0) Fail(path, "Cannot delete", errno);
  }
  void Rename(const std::string& from, const std::string& to) override {
    if (::rename(HostPath(from).c_str(), HostPath(to).c_str()) != 0)
      Fail(from, ("Cannot rename to " + DisplayText(to) + ":").c_str(), errno);
  }
  void SyncDirectory(const std::string& path) override {
    int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(path, "Cannot open directory", errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) Fail(path, "Cannot flush directory", err);
  }
  std::vector<DirEntry> ListDirectory(const std::string& path) override {
    std::string host = HostPath(path);
    DIR* d = ::opendir(host.c_str());
    if (d == nullptr) Fail(path, "Cannot list", errno);
    std::vector<DirEntry> out;
    while (dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      bool is_dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
        struct stat st;
        std::string full = host + "/" + std::string(n);
        is_dir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      out.push_back({std::string(n), is_dir});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
  }
  std::unique_ptr<DirectoryHandle> OpenDirectory(const std::string& path) override {
    int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(path, "Cannot open directory", errno);
    return std::make_unique<PosixDirectory>(nullptr, path, fd);
  }
};

FileSystem* current = nullptr;

}  // namespace

std::vector<DirEntry> DirectoryHandle::List() {
  std::vector<DirEntry> out;
  Walk([&](const DirEntry& e) {
    out.push_back(e);
    return true;
  });
  return out;
}

std::unique_ptr<DirectoryHandle> FileSystem::OpenDirectory(const std::string& path) {
  if (!IsDirectory(path)) Fail(path, "Cannot open directory", ENOTDIR);
  return std::make_unique<PathDirectory>(*this, path);
}

FileSystem& RealFileSystem() {
  static PosixFileSystem real;
  return real;
}

FileSystem& Fs() { return current != nullptr ? *current : RealFileSystem(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(current) { current = &fs; }
ScopedFileSystem::~ScopedFileSystem() { current = previous_; }

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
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
    return out;
  }
  for (const DirEntry& e : entries)
    if (WildcardMatch(last, e.name)) out.push_back(prefix + e.name);
  return out;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  auto file = Fs().OpenForWrite(path);
  file->Write(bytes);
  file->Sync();
  file->Close();
}

void ReplaceFile(const std::string& path, std::string_view bytes, std::string_view suffix,
                 SyncDirectory sync) {
  const std::string sibling = path + std::string(suffix);
  try {
    WriteWholeFile(sibling, bytes);
    Fs().Rename(sibling, path);
  } catch (const FileError&) {
    try {
      if (Fs().Exists(sibling)) Fs().Remove(sibling);
    } catch (const FileError&) {
    }
    throw;
  }
  if (sync == SyncDirectory::kNo) return;
  std::string dir = DirName(path);
  Fs().SyncDirectory(dir.empty() ? "." : dir);
}

}  // namespace velmora::platform
