// The Windows file system: the Win32 W functions, with path texts in UTF-16
// at the boundary (paths.h decides the host path), rewrites put in place by
// MoveFileExW with write-through, DOS attributes as the file's own, GUIDs
// from CoCreateGuid.
#include "platform/file_system.h"

#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/text.h"
#include "platform/dos_attributes.h"
#include "platform/internal/host.h"
#include "platform/internal/utf16.h"
#include "platform/paths.h"

namespace velmora::platform {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
static_assert(kAttributeReadOnly == FILE_ATTRIBUTE_READONLY && kAttributeHidden == FILE_ATTRIBUTE_HIDDEN &&
              kAttributeSystem == FILE_ATTRIBUTE_SYSTEM && kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kInvalidFileAttributes == INVALID_FILE_ATTRIBUTES);

std::wstring Wide(std::string_view utf8) {
  const std::u16string units = internal::Utf16FromUtf8(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view wide) {
  return internal::Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// Paths this long or longer are handed over absolute with the \\?\ prefix,
// which lifts the MAX_PATH limit (CreateDirectoryW stops 12 short of it).
constexpr size_t kLongPath = MAX_PATH - 12;

// The path text as the system takes it.
std::wstring SystemPath(const std::string& path) {
  std::wstring wide = Wide(HostPath(path));
  if (wide.size() < kLongPath || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The errno value closest to a Win32 error, for callers that test it.
int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

// The system's own text for a Win32 error, without its final period.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Narrow(std::wstring_view(text, length)) : "";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "Windows error " + std::to_string(code);
  return message;
}

// Throws FileError(path, errno of `code`) with "<what> <path>: <system text>".
[[noreturn]] void FailWin(const std::string& path, const std::string& what, DWORD code) {
  throw FileError(path, ErrnoOf(code), what + " " + PathForMessage(path) + ": " + SystemMessage(code));
}

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() { CloseHandle(handle_); }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

// ReadFile and WriteFile move at most this much per call.
constexpr DWORD kChunk = 1u << 30;

class WinFile : public WritableFile {
 public:
  WinFile(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
  ~WinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), kChunk));
      DWORD wrote = 0;
      if (!WriteFile(handle_, bytes.data(), want, &wrote, nullptr)) FailWin(path_, "Cannot write", GetLastError());
      bytes.remove_prefix(wrote);
    }
  }
  void Sync() override {
    if (!FlushFileBuffers(handle_)) FailWin(path_, "Cannot flush", GetLastError());
  }
  void Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) FailWin(path_, "Cannot close", GetLastError());
  }

 private:
  std::string path_;
  HANDLE handle_;
};

// Others may read, write, rename or delete a file while it is read here, so
// reading never stands in the way of a rewrite.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A file being written may be read, and renamed into place before it is
// closed (the rewrite's sibling), but has no second writer.
constexpr DWORD kShareWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;

// Creates or empties the file for writing.
HANDLE CreateForWriting(const std::string& path) {
  const std::wstring system_path = SystemPath(path);
  HANDLE handle = CreateFileW(system_path.c_str(), GENERIC_WRITE, kShareWriting, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD code = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (code == ERROR_ACCESS_DENIED) {
    // CREATE_ALWAYS refuses a hidden or system file unless asked with its flags.
    const DWORD old = GetFileAttributesW(system_path.c_str());
    const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (kept != 0) {
      handle = CreateFileW(system_path.c_str(), GENERIC_WRITE, kShareWriting, nullptr, CREATE_ALWAYS, kept, nullptr);
      code = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
  }
  if (code != ERROR_SUCCESS) FailWin(path, "Cannot open for writing", code);
  return handle;
}

// How long a writer waits for another one that holds the sibling.
constexpr DWORD kWriterWaitMs = 3000;

// The sibling `path` made new (CREATE_NEW) for `replacing`. Another writer
// holds its sibling open without sharing writes: whatever stands under the
// name is opened as itself (a link or other reparse point is not followed)
// for writing and deletion on close, which fails with a sharing violation
// while that writer holds it (waited for), and otherwise removes a file left
// behind or planted there.
HANDLE CreateSibling(const std::string& path, const std::string& replacing) {
  const std::wstring system_path = SystemPath(path);
  DWORD kept = FILE_ATTRIBUTE_NORMAL;
  if (!replacing.empty()) {
    const DWORD old = GetFileAttributesW(SystemPath(replacing).c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (old & FILE_ATTRIBUTE_READONLY)
        throw FileError(replacing, EACCES, "Cannot write " + PathForMessage(replacing) + ": the file is read-only");
      if (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        kept = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
  }
  const ULONGLONG start = GetTickCount64();
  while (true) {
    if (GetTickCount64() - start > kWriterWaitMs) {
      const std::string& named = replacing.empty() ? path : replacing;
      throw FileError(path, EBUSY,
                      "Cannot write " + PathForMessage(named) + ": another program is writing it (" +
                          PathForMessage(path) + " stayed locked for " + std::to_string(kWriterWaitMs / 1000) +
                          " seconds)");
    }
    HANDLE handle =
        CreateFileW(system_path.c_str(), GENERIC_WRITE, kShareWriting, nullptr, CREATE_NEW, kept, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
      const DWORD there = GetFileAttributesW(system_path.c_str());
      if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_READONLY) &&
          (there & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        SetFileAttributesW(system_path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only leftover
      HANDLE old = CreateFileW(system_path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr);
      if (old != INVALID_HANDLE_VALUE) {
        CloseHandle(old);  // removes it
        continue;
      }
      code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND) continue;
      if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)
        FailWin(path, "Cannot delete", code);
    } else if (code != ERROR_SHARING_VIOLATION &&
               (code != ERROR_ACCESS_DENIED || GetFileAttributesW(system_path.c_str()) == INVALID_FILE_ATTRIBUTES)) {
      // (Access is denied for a moment to a name whose file is being deleted.)
      FailWin(path, "Cannot create", code);
    }
    Sleep(20);
  }
}

class WinFileSystem : public FileSystem {
 public:
  bool CanRead(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
  }
  bool Exists(const std::string& path) override { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }
  bool IsDirectory(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  std::string ReadFile(const std::string& path, FileKind kind) override {
    const std::wstring system_path = SystemPath(path);
    HANDLE handle = CreateFileW(system_path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (IsDirectory(path)) internal::Fail(path, "Cannot read", EISDIR);
      FailWin(path, "Cannot open", code);
    }
    HandleCloser closer(handle);
    // A device name ("CON", "COM1", "NUL") or a pipe opens too, as no disk file.
    if (GetFileType(handle) != FILE_TYPE_DISK) internal::FailNotRegular(path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) FailWin(path, "Cannot read", GetLastError());
    const size_t limit = ReadLimit(kind);
    if (static_cast<unsigned long long>(size.QuadPart) > limit) internal::FailTooLarge(path, kind);
    std::string data(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    // Up to the size found, and on to the end should the file have grown
    // (to the bound).
    while (true) {
      if (got == data.size()) {
        if (got > limit) internal::FailTooLarge(path, kind);
        data.resize(std::min(data.size() + 65536, limit + 1));
      }
      const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - got, kChunk));
      DWORD n = 0;
      if (!::ReadFile(handle, data.data() + got, want, &n, nullptr)) FailWin(path, "Cannot read", GetLastError());
      if (n == 0) break;
      got += n;
    }
    if (got > limit) internal::FailTooLarge(path, kind);
    data.resize(got);
    return data;
  }
  std::unique_ptr<WritableFile> OpenForWrite(const std::string& path) override {
    return std::make_unique<WinFile>(path, CreateForWriting(path));
  }
  std::unique_ptr<WritableFile> OpenExclusive(const std::string& path, const std::string& replacing) override {
    return std::make_unique<WinFile>(path, CreateSibling(path, replacing));
  }
  void Link(const std::string& existing, const std::string& alias) override {
    if (!CreateHardLinkW(SystemPath(alias).c_str(), SystemPath(existing).c_str(), nullptr))
      FailWin(alias, "Cannot link", GetLastError());
  }
  void MakeDirectory(const std::string& path) override {
    if (!CreateDirectoryW(SystemPath(path).c_str(), nullptr))
      FailWin(path, "Cannot create directory", GetLastError());
  }
  void Remove(const std::string& path) override {
    const std::wstring system_path = SystemPath(path);
    const DWORD attributes = GetFileAttributesW(system_path.c_str());
    const bool is_directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!(is_directory ? RemoveDirectoryW(system_path.c_str()) : DeleteFileW(system_path.c_str())))
      FailWin(path, "Cannot delete", GetLastError());
  }
  void Rename(const std::string& from, const std::string& to) override {
    // Write-through: the call returns once the move is on the disk.
    if (!MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      FailWin(from, "Cannot rename to " + PathForMessage(to) + ":", GetLastError());
  }
  void SyncDirectory(const std::string&) override {}
  bool ThreadSafe() override { return true; }
  std::vector<DirEntry> ListDirectory(const std::string& path) override {
    std::wstring pattern = SystemPath(path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')
      pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    std::vector<DirEntry> out;
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // A drive's root has no "." or "..": when empty, nothing is found.
      if (code == ERROR_FILE_NOT_FOUND && IsDirectory(path)) return out;
      FailWin(path, "Cannot list", code);
    }
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      out.push_back({Narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, found.dwFileAttributes});
    } while (FindNextFileW(find, &found));
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) FailWin(path, "Cannot list", code);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
  }

  uint32_t Attributes(const std::string& path) override {
    if (path.empty()) return kInvalidFileAttributes;  // names nothing, not the working directory
    try {
      return GetFileAttributesW(SystemPath(path).c_str());
    } catch (const FileError&) {
      return kInvalidFileAttributes;
    }
  }
  void SetAttributes(const std::string& path, uint32_t attributes) override {
    DWORD stored = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    if (stored == 0) stored = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(SystemPath(path).c_str(), stored))
      FailWin(path, "Cannot set the attributes of", GetLastError());
  }
  std::optional<std::string> HomeDirectory() override {
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile == nullptr || *profile == L'\0') return std::nullopt;
    return Narrow(profile);
  }
  std::string NewGuid() override {
    GUID id;
    if (CoCreateGuid(&id) != S_OK) throw FileError("", EIO, "No new GUID: CoCreateGuid failed");
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                  id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
  }
  std::time_t Now() override { return std::time(nullptr); }
  void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
};

}  // namespace

FileSystem& RealFileSystem() {
  static WinFileSystem real;
  return real;
}

}  // namespace velmora::platform
