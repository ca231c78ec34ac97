// The scan of client directories behind makeCDlist.
//
// The scan is bound by system calls, so it opens the listed directory once
// and reaches everything below it through directory handles, by the exact
// names their listings returned: no path is resolved again, and no
// case-folding search is needed. A client directory is opened and listed
// once, which gives its attributes, the spelling of its client file and of
// its class directories; a class directory is opened only when it exists,
// and its listing stops at the first Stages.* entry.
#include <algorithm>

#include "clients/error.h"
#include "clients/internal/store_internal.h"
#include "common/text.h"
#include "platform/dos_attributes.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmora::clients::internal {

namespace {

constexpr std::string_view kClientFileName = "Client";  // "Client." less its period
constexpr std::string_view kStagesPattern = "Stages.*";
constexpr const char* kClasses[] = {"SMR", "AT", "EXP"};
constexpr uint32_t kShamAttributes = platform::kAttributeHidden | platform::kAttributeSystem;

struct ClientDir {
  std::string lower;  // the name lower-cased: the sort key and the code name check
  std::string name;   // as listed
  bool operator<(const ClientDir& o) const {
    return lower != o.lower ? lower < o.lower : name < o.name;
  }
};

// The entry of a listing that a path component `name` resolves to: the
// exact name, else the first in plain character order that equals it
// without regard to case.
const platform::DirEntry* Lookup(const std::vector<platform::DirEntry>& entries,
                                 std::string_view name) {
  const platform::DirEntry* folded = nullptr;
  for (const platform::DirEntry& e : entries) {
    if (e.name == name) return &e;
    if (AsciiIEquals(e.name, name) && (folded == nullptr || e.name < folded->name)) folded = &e;
  }
  return folded;
}

bool AnyStagesFile(platform::DirectoryHandle& dir) {
  bool found = false;
  dir.Walk([&](const platform::DirEntry& e) {
    found = platform::WildcardMatch(kStagesPattern, e.name);
    return !found;
  });
  return found;
}

// The listed directory of a pattern (as a path text). Throws Error unless
// the pattern is a directory followed by "\*" (or "/*").
std::string PatternDirectory(const std::string& pattern) {
  size_t sep = pattern.find_last_of("\\/");
  if (pattern.size() < 2 || pattern.back() != '*' || sep != pattern.size() - 2)
    throw Error("Not a listing pattern of client directories (a directory followed by \\*): \"" +
                DisplayText(pattern) + "\"");
  return sep == 0 ? pattern.substr(0, 1) : pattern.substr(0, sep);
}

// The directories listed in `top`, sorted by lower-case name. Their
// attributes are read when each is visited, through the handle opened then.
std::vector<ClientDir> ListClientDirs(platform::DirectoryHandle& top) {
  std::vector<ClientDir> dirs;
  top.Walk([&](const platform::DirEntry& e) {
    // A name that is no code name (on hosts that allow "\\" or ":" in names)
    // would not name this directory in a path text.
    if (e.is_directory && !e.name.empty() && e.name[0] != '.' &&
        e.name.find_first_of("\\:") == std::string::npos)
      dirs.push_back({AsciiLower(e.name), e.name});
    return true;
  });
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

class Scanner {
 public:
  Scanner(std::string base, platform::DirectoryHandle& top, bool live)
      : base_(std::move(base)), top_(top), live_(live) {}

  // Adds the client of one directory to the index: a directory of the
  // other kind (live or sham, by its attributes), without a readable client
  // file, or (live) whose client.clientid names another directory adds nothing.
  void Visit(const ClientDir& dir) {
    const std::string path = base_ + "/" + dir.name;
    std::unique_ptr<platform::DirectoryHandle> handle;
    try {
      handle = top_.OpenSubdirectory(dir.name);
    } catch (const platform::FileError&) {
      // Not readable as a directory: attributes and files by path.
    }
    // Live or sham, by the hidden and system attributes.
    uint32_t attributes = handle ? handle->Attributes() : platform::ReadDosAttributes(path);
    if (((attributes & kShamAttributes) != 0) == live_) return;
    std::vector<platform::DirEntry> entries;
    bool listed = handle != nullptr;
    if (listed) {
      try {
        entries = handle->List();
      } catch (const platform::FileError&) {
        listed = false;  // not listable: fall back to path lookups
      }
    }
    std::optional<ConfigDict> client = listed ? ReadListedClientFile(*handle, path, entries)
                                              : GetClientFile(path);
    if (!client) return;
    const std::string& id = *client->Find("client.clientid");
    if (live_ && AsciiLower(id) != dir.lower) return;

    ClientRecord record;
    record.id = id;
    if (const std::string* full = client->Find("client.fullname")) record.full = *full;
    record.guid = Guid(*client);
    for (const char* cls : kClasses) {
      bool used = listed ? ListedClassUsed(*handle, entries, cls)
                         : !platform::ListPattern(path + "\\" + cls + "\\" +
                                                  std::string(kStagesPattern)).empty();
      if (used) record.plist.emplace_back(cls);
    }
    result_.index.Set(record.id, record);
  }

  ScanResult Take() { return std::move(result_); }

 private:
  static std::optional<ConfigDict> ReadListedClientFile(
      platform::DirectoryHandle& handle, const std::string& dir,
      const std::vector<platform::DirEntry>& entries) {
    const platform::DirEntry* file = Lookup(entries, kClientFileName);
    if (file == nullptr || file->is_directory) return std::nullopt;
    std::string bytes;
    try {
      bytes = handle.ReadFile(file->name);
    } catch (const platform::FileError&) {
      return std::nullopt;
    }
    return ParseClientFile(bytes, dir + "/" + file->name);
  }

  // The client's GUID, back-filled when the file has none.
  std::string Guid(ConfigDict& client) {
    if (const std::string* guid = client.Find("client.xguid")) return *guid;
    try {
      std::optional<std::string> guid = WriteNewGuid(client, *client.Find("__filename"));
      result_.backfilled = true;
      if (guid) return *guid;
    } catch (const platform::FileError&) {
      // The file could not be rewritten: the client stays without a GUID.
    }
    return std::string(kUnknownGuid);
  }

  static bool ListedClassUsed(platform::DirectoryHandle& handle,
                              const std::vector<platform::DirEntry>& entries, const char* cls) {
    const platform::DirEntry* sub = Lookup(entries, cls);
    if (sub == nullptr || !sub->is_directory) return false;
    try {
      return AnyStagesFile(*handle.OpenSubdirectory(sub->name));
    } catch (const platform::FileError&) {
      return false;  // unreadable: nothing matches
    }
  }

  std::string base_;
  platform::DirectoryHandle& top_;
  bool live_;
  ScanResult result_;
};

}  // namespace

ScanResult Scan(const BusyFactory& root, const std::string& pattern, bool live) {
  std::string dir = PatternDirectory(pattern);
  // The busy window, when there is a root to show it over.
  std::unique_ptr<BusyWindow> busy;
  if (root) busy = root(std::string(kScanBusyText), {}, false);
  // The directory resolved once and listed; a path that cannot be resolved names
  // no directory.
  std::string base;
  try {
    base = platform::HostPath(dir);
  } catch (const platform::FileError&) {
    return {};
  }
  std::unique_ptr<platform::DirectoryHandle> top;
  std::vector<ClientDir> dirs;
  try {
    top = platform::Fs().OpenDirectory(base);
    dirs = ListClientDirs(*top);
  } catch (const platform::FileError&) {
    return {};  // no such directory: no clients
  }
  // Each client directory, in name order.
  Scanner scanner(base, *top, live);
  for (const ClientDir& d : dirs) scanner.Visit(d);
  // The busy window closes (with `busy` also when the scan throws).
  if (busy) busy->destroy();
  return scanner.Take();
}

}  // namespace velmora::clients::internal
