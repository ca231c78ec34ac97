// The POSIX file system: path texts mapped onto host paths (paths.h),
// directories walked through their descriptors, DOS attributes in
// user.DOSATTRIB, GUIDs from libuuid.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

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

// Reads the open file `fd`, opened without blocking, and closes it: only a
// regular file of at most ReadLimit(kind) bytes, read up to the size fstat
// gave and on should it have grown (to the bound). `path_of()` gives the
// path text for a message. Throws FileError naming it.
//
// A file that a local disk's listing showed as a regular file (`listed`) is
// read at once: a short read of a regular file there is its end, so a small
// file costs one read and no fstat; one that fills the first read is
// checked and read on as any other (as is anything the entry became since).
template <typename PathOf>
std::string ReadOpenFile(int fd, const PathOf& path_of, FileKind kind, bool listed = false) {
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto read_some = [&](char* into, size_t want) {
    while (true) {
      const ssize_t n = ::read(fd, into, want);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) Fail(path_of(), "Cannot read", errno);
    }
  };
  char first[4096];
  size_t got = 0;
  if (listed) {
    got = read_some(first, sizeof first);
    if (got < sizeof first) return std::string(first, got);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail(path_of(), "Cannot read", errno);
  if (S_ISDIR(st.st_mode)) Fail(path_of(), "Cannot read", EISDIR);
  if (!S_ISREG(st.st_mode)) internal::FailNotRegular(path_of());
  const size_t limit = ReadLimit(kind);
  const auto size = static_cast<size_t>(st.st_size);
  if (size > limit) internal::FailTooLarge(path_of(), kind);
  // One byte more than the size, so that a file read whole ends in a short read.
  std::string data(std::max(size > 0 ? size + 1 : 4096, got), '\0');
  std::copy(first, first + got, data.data());
  while (true) {
    if (got == data.size()) {
      if (got > limit) internal::FailTooLarge(path_of(), kind);
      data.resize(std::min(data.size() * 2, limit + 1));
    }
    const size_t want = data.size() - got;
    const size_t n = read_some(data.data() + got, want);
    if (n == 0) break;
    got += n;
    if (size > 0 && n < want && got >= size) break;
  }
  if (got > limit) internal::FailTooLarge(path_of(), kind);
  data.resize(got);
  return data;
}

// Whether `fd` lies on a local disk's file system, whose listings name a
// file's type, whose regular files read whole unless at their end, and whose
// extended attributes are all listed (unlike those a network client makes up).
bool OnLocalDisk(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

// Opening for reading never waits (a FIFO would until a writer came) nor
// makes a terminal the controlling one.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// A DirectoryHandle over an open descriptor: every call is relative to it.
// Its path text, needed for messages only, is kept as the path of the
// directory opened by path (shared by every handle below it) and the names
// from there, and joined when a message needs it.
class PosixDirectory : public DirectoryHandle {
 public:
  PosixDirectory(std::shared_ptr<const std::string> root, std::string below, int fd, bool local)
      : root_(std::move(root)), below_(std::move(below)), fd_(fd), local_(local) {}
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
        entry.is_regular = e->d_type == DT_REG;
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
    // A directory below lies on this one's file system.
    return std::make_unique<PosixDirectory>(root_, below_.empty() ? name : below_ + "/" + name, fd, local_);
  }

  std::string ReadFile(const std::string& name, FileKind kind) override { return Read(name, kind, false); }

  std::string ReadListedFile(const DirEntry& entry, FileKind kind) override {
    return Read(entry.name, kind, local_ && entry.is_regular);
  }

  uint32_t Attributes() override { return local_ ? ListedDirectoryDosAttributes(fd_) : DirectoryDosAttributes(fd_); }

 private:
  std::string Path() const { return below_.empty() ? *root_ : Child(*root_, below_); }

  // A file listed as regular is opened without following a link that took
  // its place since.
  std::string Read(const std::string& name, FileKind kind, bool listed_regular) {
    if (!IsEntryName(name)) FailEntryName(Path(), name);
    const int fd = ::openat(fd_, name.c_str(), listed_regular ? kReadFlags | O_NOFOLLOW : kReadFlags);
    if (fd < 0) Fail(Child(Path(), name), "Cannot open", errno);
    return ReadOpenFile(fd, [&] { return Child(Path(), name); }, kind, listed_regular);
  }

  std::shared_ptr<const std::string> root_;  // the path text of the directory opened by path
  std::string below_;                        // the names from there, joined by "/"; empty for it
  int fd_;
  bool local_;  // on a local disk (OnLocalDisk)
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

// How long a writer waits for another one that holds the sibling.
constexpr auto kWriterWait = std::chrono::seconds(3);

// Takes the flock of `fd` if it is free: 0, or the errno (EWOULDBLOCK while
// another writer holds it).
int LockNow(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// A file system without locks: one writer at a time is then up to the user.
bool NoLocksHere(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

// Whether the open file `fd` is still the one under `host` (not renamed
// away or removed since it was opened).
bool StillNamed(int fd, const std::string& host) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(host.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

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
  std::string ReadFile(const std::string& path, FileKind kind) override {
    const int fd = OnHostPath(path, [](const std::string& host) { return ::open(host.c_str(), kReadFlags); });
    if (fd < 0) Fail(path, "Cannot open", errno);
    return ReadOpenFile(fd, [&] { return path; }, kind);
  }
  std::unique_ptr<WritableFile> OpenForWrite(const std::string& path) override {
    std::string host = HostPath(path);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail(path, "Cannot open for writing", errno);
    return std::make_unique<PosixFile>(path, fd);
  }
  // The hold is an flock on the sibling. Whoever holds the lock on the file
  // that is under the name owns it: a new file is made with O_EXCL and
  // locked; a file found under the name is locked (waited for while another
  // writer holds it) and, when it is still under the name then, is one left
  // behind by a writer that died (or a hard link someone planted): it is
  // removed, and the loop makes a new one.
  std::unique_ptr<WritableFile> OpenExclusive(const std::string& path, const std::string& replacing) override {
    const std::string host = HostPath(path);
    struct stat old;
    const bool has_old = !replacing.empty() && ::stat(HostPath(replacing).c_str(), &old) == 0 &&
                         S_ISREG(old.st_mode);
    if (has_old && ((old.st_mode & 0222) == 0 || (::access(HostPath(replacing).c_str(), W_OK) != 0 &&
                                                  (errno == EACCES || errno == EROFS))))
      throw FileError(replacing, EACCES, "Cannot write " + PathForMessage(replacing) + ": the file is read-only");
    const mode_t mode = has_old ? (old.st_mode & 07777) : 0666;
    const auto deadline = std::chrono::steady_clock::now() + kWriterWait;
    auto busy = [&] {
      const std::string& named = replacing.empty() ? path : replacing;
      throw FileError(path, EBUSY,
                      "Cannot write " + PathForMessage(named) + ": another program is writing it (" +
                          PathForMessage(path) + " stayed locked for " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kWriterWait).count()) +
                          " seconds)");
    };
    while (true) {
      if (std::chrono::steady_clock::now() > deadline) busy();
      const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        const int lock = LockNow(fd);
        if (lock == EWOULDBLOCK || (lock == 0 && !StillNamed(fd, host))) {
          ::close(fd);  // another writer took the new file over at once: its turn first
          continue;
        }
        if (lock != 0 && !NoLocksHere(lock)) {
          ::close(fd);
          Fail(path, "Cannot lock", lock);
        }
        if (has_old) {
          // The owner and group as far as this writer may give them, then the
          // mode as it was (the umask may have cut it, a new owner clears its
          // set-ID bits). Where either fails the file stays this writer's, and
          // its mode at most the old one.
          if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
          (void)!::fchmod(fd, mode);
        }
        return std::make_unique<PosixFile>(path, fd);
      }
      if (errno != EEXIST) Fail(path, "Cannot create", errno);
      struct stat st;
      if (::lstat(host.c_str(), &st) != 0) {
        if (errno == ENOENT) continue;
        Fail(path, "Cannot create", errno);
      }
      if (S_ISDIR(st.st_mode)) Fail(path, "Cannot create", EISDIR);
      const int held = S_ISREG(st.st_mode) ? ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
      if (held < 0) {
        // A link, a FIFO, a device, or a file this writer may not open: none
        // is a writer's sibling. Removed as the entry it is.
        if (::unlink(host.c_str()) != 0 && errno != ENOENT) Fail(path, "Cannot delete", errno);
        continue;
      }
      int lock;
      while ((lock = LockNow(held)) == EWOULDBLOCK) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::close(held);
          busy();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if ((lock == 0 || NoLocksHere(lock)) && StillNamed(held, host) && ::unlink(host.c_str()) != 0 &&
          errno != ENOENT) {
        const int err = errno;
        ::close(held);
        Fail(path, "Cannot delete", err);
      }
      ::close(held);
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
    return std::make_unique<PosixDirectory>(std::make_shared<const std::string>(path), std::string(), fd,
                                            OnLocalDisk(fd));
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
  void Pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem real;
  return real;
}

}  // namespace velmora::platform
