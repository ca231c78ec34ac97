// The POSIX file system: path texts mapped onto host paths (paths.h),
// directories walked through their descriptors, DOS attributes in
// user.DOSATTRIB, GUIDs from libuuid.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "common/text.h"
#include "platform/dos_attributes.h"
#include "platform/internal/host.h"
#include "platform/paths.h"
#include "platform/posix/dos_attrib.h"

namespace velmora::platform {

namespace {

using internal::Child;
using internal::Fail;
using internal::FailEntryName;
using internal::IsEntryName;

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
    std::call_once(shared_once_, [&] { shared_path_ = std::make_shared<const std::string>(Path()); });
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

  uint32_t Attributes() override { return DirectoryDosAttributes(fd_); }

 private:
  std::string Path() const { return parent_ ? Child(*parent_, name_) : name_; }

  std::shared_ptr<const std::string> parent_;  // null for a directory opened by path
  std::string name_;                           // then the whole path text
  std::once_flag shared_once_;                       // children opened on several threads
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
  // The hold is an flock on the file. A waiter that gets the lock after the
  // holder renamed the file away holds a file no longer under `path`, and
  // starts again; a file left by a process that died is simply taken over.
  std::unique_ptr<WritableFile> OpenExclusive(const std::string& path) override {
    const std::string host = HostPath(path);
    while (true) {
      const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) Fail(path, "Cannot open for writing", errno);
      int rc;
      while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      // A file system without locks: one writer at a time is then up to the user.
      const bool locked = rc == 0;
      if (!locked && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int err = errno;
        ::close(fd);
        Fail(path, "Cannot lock", err);
      }
      struct stat held, named;
      const bool still_named = ::fstat(fd, &held) == 0 && ::stat(host.c_str(), &named) == 0 &&
                               held.st_dev == named.st_dev && held.st_ino == named.st_ino;
      if (still_named || !locked) {
        if (::ftruncate(fd, 0) != 0) {
          const int err = errno;
          ::close(fd);
          Fail(path, "Cannot open for writing", err);
        }
        return std::make_unique<PosixFile>(path, fd);
      }
      ::close(fd);
    }
  }
  void Link(const std::string& existing, const std::string& alias) override {
    if (::link(HostPath(existing).c_str(), HostPath(alias).c_str()) != 0)
      Fail(alias, "Cannot link", errno);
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
  bool ThreadSafe() override { return true; }
  std::unique_ptr<DirectoryHandle> OpenDirectory(const std::string& path) override {
    int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(path, "Cannot open directory", errno);
    return std::make_unique<PosixDirectory>(nullptr, path, fd);
  }

  uint32_t Attributes(const std::string& path) override {
    std::string host;
    try {
      host = HostPath(path);
    } catch (const FileError&) {
      return kInvalidFileAttributes;
    }
    return HostDosAttributes(host);
  }
  void SetAttributes(const std::string& path, uint32_t attributes) override {
    SetHostDosAttributes(path, HostPath(path), attributes);
  }
  std::optional<std::string> HomeDirectory() override {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    return home;
  }
  std::string NewGuid() override {
    uuid_t id;
    uuid_generate(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return "{" + std::string(text) + "}";
  }
  std::time_t Now() override { return std::time(nullptr); }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem real;
  return real;
}

}  // namespace velmora::platform
