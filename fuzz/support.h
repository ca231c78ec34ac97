// What the fuzz targets' bodies share: the way a broken property is
// reported, a short printable form of input bytes for its message, and a
// file system in memory for the targets that read or write files.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "entries.h"
#include "platform/file_error.h"
#include "platform/file_system.h"

namespace velmora::fuzz {

// A broken property: throws InvariantError saying what.
[[noreturn]] inline void Broken(const std::string& what) { throw InvariantError(what); }

// A short printable form of bytes for messages.
inline std::string Show(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      AppendHexEscape(out, c);
    }
  }
  return out + (bytes.size() > 200 ? "...\"" : "\"");
}

// A file system in memory: the targets that read or write files run without
// touching the disk, and each input starts from the same files.
class MemoryFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;

  bool CanRead(const std::string& path) override { return files.count(path) != 0; }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
  bool IsDirectory(const std::string&) override { return false; }
  std::string ReadFile(const std::string& path, platform::FileKind) override {
    auto it = files.find(path);
    if (it == files.end()) throw platform::FileError(path, ENOENT, "no such file: " + path);
    return it->second;
  }
  std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& path) override {
    files[path].clear();
    return std::make_unique<File>(files[path]);
  }
  void MakeDirectory(const std::string&) override {}
  void Remove(const std::string& path) override {
    if (files.erase(path) == 0) throw platform::FileError(path, ENOENT, "no such file: " + path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) throw platform::FileError(from, ENOENT, "no such file: " + from);
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
  }
  void SyncDirectory(const std::string&) override {}
  std::vector<platform::DirEntry> ListDirectory(const std::string&) override { return {}; }

 private:
  struct File : platform::WritableFile {
    explicit File(std::string& into) : target(into) {}
    void Write(std::string_view bytes) override { target.append(bytes); }
    void Sync() override {}
    void Close() override {}
    std::string& target;
  };
};

}  // namespace velmora::fuzz
