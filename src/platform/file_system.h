// File operations over path texts, and the few host services beside them
// (DOS attributes, the home directory, new GUIDs, the clock), behind one
// interface so that tests can swap in a fake or fault-injecting
// implementation (see faulty_file_system.h) that every caller then reaches.
//
// Every file operation of the system goes through Fs(). Paths are path texts
// (see paths.h). Failures throw FileError naming the path text and errno;
// the query functions (CanRead, Exists, IsDirectory) never throw. The host's
// implementation lives in posix/ or win/; this part is portable.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace velmora::platform {

// What a file read is for, which sets the most it may hold (ReadLimit):
// far above any real file of the kind, so that only a hostile or broken one
// (a link to a device, a file that keeps growing) meets the bound.
enum class FileKind { kAny, kClientIndex, kIni, kPreferencePage, kPickle };

// The most bytes a file of that kind is read to: 256 MiB for a client index
// or any other file, 64 MiB for an INI text, a preference page or a pickle.
size_t ReadLimit(FileKind kind);

// A file open for writing. Write loops on short writes; Sync flushes to stable
// storage (fsync / FlushFileBuffers); Close reports a failed close. The
// destructor closes silently when Close was not called.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Sync() = 0;
  virtual void Close() = 0;
};

// A file that keeps what is written in memory: a file's content is rendered
// whole this way before it is put in place (ReplaceFile), and tests read it.
class StringFile : public WritableFile {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  void Sync() override {}
  void Close() override {}
  std::string text;
};

struct DirEntry {
  std::string name;
  bool is_directory = false;
  // The entry's DOS attribute bits (dos_attributes.h) where the listing gives
  // them with the name (Windows does), so that a scan need not ask each entry;
  // 0xFFFFFFFF (kInvalidFileAttributes) where it does not.
  uint32_t attributes = 0xFFFFFFFF;
  // The listing says it is a regular file itself, not a link to one (POSIX
  // d_type); false where the listing does not say.
  bool is_regular = false;
};

// A directory opened once, whose entries are then reached by the names its
// listing gave, without resolving a path text again (on POSIX: calls
// relative to the directory's descriptor). Made for scans that visit many
// directories: each entry costs the calls it needs and no more.
class DirectoryHandle {
 public:
  virtual ~DirectoryHandle() = default;
  // Calls visit(entry) for the directory's entries (no "." or ".."), in the
  // file system's own order, until visit returns false. Throws FileError.
  virtual void Walk(const std::function<bool(const DirEntry&)>& visit) = 0;
  // Every entry, in the file system's own order. Throws FileError.
  std::vector<DirEntry> List();
  // The subdirectory `name`, a name as the listing gave it (never a path:
  // "", ".", ".." and names holding "/" are refused). Throws FileError when
  // it cannot be opened or is no directory.
  virtual std::unique_ptr<DirectoryHandle> OpenSubdirectory(const std::string& name) = 0;
  // The whole regular file `name` (named as for OpenSubdirectory), as
  // FileSystem::ReadFile reads a file. Throws FileError.
  virtual std::string ReadFile(const std::string& name, FileKind kind = FileKind::kAny) = 0;
  // The same for an entry of this directory's listing; where the listing
  // already said the entry is a regular file, the file system may spare the
  // calls that ReadFile makes to find that out.
  virtual std::string ReadListedFile(const DirEntry& entry, FileKind kind = FileKind::kAny) {
    return ReadFile(entry.name, kind);
  }
  // The directory's DOS attributes, as FileSystem::Attributes gives them for
  // its path.
  virtual uint32_t Attributes() = 0;
  // When the file system is ThreadSafe, OpenSubdirectory, ReadFile and
  // Attributes may be called from several threads at once (Walk and List
  // from one at a time).
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool CanRead(const std::string& path) = 0;  // access test for reading
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  // The whole file as bytes. Only a regular file is read (a link to one is
  // followed): a FIFO, a device, a socket or a directory is refused without
  // waiting on its open, and so is a file of more than ReadLimit(kind)
  // bytes. Throws FileError naming the path.
  virtual std::string ReadFile(const std::string& path, FileKind kind = FileKind::kAny) = 0;
  // Creates or truncates the file.
  virtual std::unique_ptr<WritableFile> OpenForWrite(const std::string& path) = 0;
  // Creates `path` as a new regular file of this writer's own, held as its
  // one writer among processes until it is closed: the temporary sibling of
  // a rewrite, which its writer renames into place before closing it, so
  // that two programs saving one file at once take turns. Whatever else
  // stands under the name is removed first without following it (a link,
  // a FIFO, a file left by a writer that died); a sibling that another
  // writer holds is waited for, a few seconds at most, then refused with a
  // FileError (EBUSY) saying another program is writing the file.
  // `replacing`, when given, is the file the sibling will replace: it keeps
  // its permissions in the new file (on POSIX the mode, and the owner and
  // group where the writer may set them; on Windows the hidden and system
  // attributes), and when it is read-only nothing is created and FileError
  // (EACCES) says so. The default is OpenForWrite (one process).
  virtual std::unique_ptr<WritableFile> OpenExclusive(const std::string& path,
                                                      const std::string& replacing = "");
  // Gives the file `existing` the second name `alias` (a hard link), so that
  // a rename onto `existing` leaves its old content under `alias`. Throws
  // FileError. The default copies the content.
  virtual void Link(const std::string& existing, const std::string& alias);
  virtual void MakeDirectory(const std::string& path) = 0;
  virtual void Remove(const std::string& path) = 0;
  // Replaces `to` when it exists (a link under `to` is replaced, not
  // followed). One try: RenameReplacing retries a busy target.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Makes renames and creations in the directory durable (no-op on Windows).
  virtual void SyncDirectory(const std::string& path) = 0;
  // Names in the directory (no "." or ".."), in plain character order.
  virtual std::vector<DirEntry> ListDirectory(const std::string& path) = 0;
  // The directory `path` opened (see DirectoryHandle). Throws FileError when
  // it cannot be opened. By default the handle forwards every call to this
  // file system's path operations (ListDirectory, IsDirectory, ReadFile), so
  // a file system that only overrides those sees every access.
  virtual std::unique_ptr<DirectoryHandle> OpenDirectory(const std::string& path);
  // Whether its reads (ReadFile, ListDirectory, IsDirectory, Attributes and
  // those of its directory handles) may be called from several threads at
  // once. The host's may; a test's file system, which often counts or
  // records its calls, by default may not.
  virtual bool ThreadSafe() { return false; }

  // The services beside the files. Each defaults to the host's own (those of
  // RealFileSystem()), so a fake overrides only the ones it decides.

  // The DOS attribute bits (dos_attributes.h) of the file or directory, or
  // kInvalidFileAttributes when it does not exist; never throws.
  virtual uint32_t Attributes(const std::string& path);
  // Stores the attribute bits. Throws FileError when the file is missing or
  // its file system cannot hold them.
  virtual void SetAttributes(const std::string& path, uint32_t attributes);
  // The user's home directory; nothing when none is set (or it is empty).
  virtual std::optional<std::string> HomeDirectory();
  // A new GUID in registry form, upper case, with braces.
  virtual std::string NewGuid();
  // The current time.
  virtual std::time_t Now();
  // Waits `milliseconds` (between tries of a busy rename).
  virtual void Pause(int milliseconds);
};

// The file system in use: the real one unless a test swapped it.
FileSystem& Fs();
FileSystem& RealFileSystem();

// Makes `fs` the file system in use for this object's lifetime.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Path texts matching a pattern whose last component holds "*" and "?"
// (ASCII case ignored, like the Windows find functions), in plain character
// order, spelled as the pattern's directory part followed by the name. A
// missing directory gives an empty list.
std::vector<std::string> ListPattern(std::string_view pattern);

// Case-insensitive wildcard match of one name ("*" any run, "?" one byte).
// On Windows also its rule that a final ".*" matches a name without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Writes `bytes` to `path` and syncs it (a plain, non-atomic write).
void WriteWholeFile(const std::string& path, std::string_view bytes);

// Fs().Rename(from, to), tried again while `to` is busy (held open by
// another program or a virus scanner: on Windows a sharing violation, on a
// network mount EBUSY): up to 10 tries, waiting 25 ms longer before each
// next one (1.4 seconds in all). The last failure is thrown with the time
// tried in its message.
void RenameReplacing(const std::string& from, const std::string& to);

// Whether ReplaceFile also makes the rename durable by syncing the
// directory (as Windows does not need to). Without it the file still holds
// its old or its new content, never a mix, but after a crash the old
// content may come back: good enough for a cache that is rebuilt anyway.
enum class SyncDirectory { kYes, kNo };

// Replaces `path` with `bytes` safely: writes the sibling `path + suffix`
// (opened with OpenExclusive, so that concurrent rewrites take turns and the
// new file keeps the old one's permissions; a read-only `path` is refused),
// syncs it and renames it into place (RenameReplacing), then syncs the directory (unless
// `sync` says kNo). The file is either one whole version at every moment,
// and the last rewrite wins. On failure the sibling is removed (when
// possible) and the error rethrown.
void ReplaceFile(const std::string& path, std::string_view bytes,
                 std::string_view suffix = ".tmp", SyncDirectory sync = SyncDirectory::kYes);

}  // namespace velmora::platform
