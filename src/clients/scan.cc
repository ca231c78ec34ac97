// The scan of client directories behind makeCDlist.
//
// The scan is bound by system calls, and on a network share by their round
// trips, so it opens the listed directory once and reaches everything below
// it through directory handles, by the exact names their listings returned:
// no path is resolved again, and no case-folding search is needed. A client
// directory is opened and listed once, which gives its attributes, the
// spelling of its client file and of its class directories; a class
// directory is opened only when it exists, and its listing stops at the
// first Stages.* entry.
//
// The file work of the client directories runs on a bounded pool of worker
// threads when the file system allows it and the directories are slow to
// answer (a network share), so that their waits overlap; the
// calling thread takes the results in name order and does everything else
// (the GUID back-fill, the index), so the index, the files written and the
// first failure are those of a scan on one thread.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "clients/error.h"
#include "clients/internal/store_internal.h"
#include "common/ordered_work.h"
#include "common/text.h"
#include "platform/dos_attributes.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace velmora::clients::internal {

namespace {

constexpr std::string_view kClientFileName = "Client";  // "Client." less its period
constexpr std::string_view kStagesPattern = "Stages.*";
constexpr const char* kClasses[] = {"SMR", "AT", "EXP"};
constexpr uint32_t kShamAttributes = platform::kAttributeHidden | platform::kAttributeSystem;
// Workers of one scan: enough for the round trips of a share to overlap (a
// client costs seven to ten; measured on sshfs, 64 workers left 2,000
// clients at a 1.3 ms round trip at 0.65 s, 128 at 0.5 s). With two or more
// processors they start at once (a local disk's scan is bound by the
// processors, and then shared by them); on one processor only once client
// directories take longer than kSlowClient each: a local disk with its files
// cached answers in tens of microseconds, a share in round trips of a
// millisecond or more, and threads on one processor only slow the former.
constexpr size_t kScanThreads = 128;
constexpr std::chrono::microseconds kSlowClient(250);

struct ClientDir {
  std::string lower;  // the name lower-cased: the sort key and the code name check
  std::string name;   // as listed
  uint32_t attributes = platform::kInvalidFileAttributes;  // as listed, where the listing gives them
  bool operator<(const ClientDir& o) const {
    const int by_lower = lower.compare(o.lower);  // one comparison of the usual, distinct keys
    return by_lower != 0 ? by_lower < 0 : name < o.name;
  }
};

// What the file work found in one client directory.
struct Found {
  std::optional<ConfigDict> client;  // the client file, when it is one of this scan's clients
  bool used[std::size(kClasses)] = {};
  std::optional<platform::FileError> problem;  // why the directory could not be read
  std::string unparsable;                       // why its client file does not parse
};

// Whether a failure means that the entry is simply not there (it went away
// since the listing, or is no directory): such an entry is no client.
bool NotFound(const platform::FileError& e) {
  return e.error_number() == ENOENT || e.error_number() == ENOTDIR;
}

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
// attributes come with them where the listing gives them; otherwise they are
// read when each is visited, through the handle opened then.
std::vector<ClientDir> ListClientDirs(platform::DirectoryHandle& top) {
  std::vector<ClientDir> dirs;
  top.Walk([&](const platform::DirEntry& e) {
    // A name that is no code name (on hosts that allow "\\" or ":" in names)
    // would not name this directory in a path text.
    if (e.is_directory && !e.name.empty() && e.name[0] != '.' &&
        e.name.find_first_of("\\:") == std::string::npos)
      dirs.push_back({AsciiLower(e.name), e.name, e.attributes});
    return true;
  });
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

// The file work of one client directory, safe to run on a worker thread: it
// touches only the file system and what it returns. A directory of the other
// kind (live or sham, by its attributes), without a client file, whose file
// does not parse or (live) names another directory gives no client; one
// that cannot be read for another reason than a missing entry gives the
// problem's message.
Found Examine(platform::DirectoryHandle& top, const std::string& base, const ClientDir& dir,
              bool live) {
  Found found;
  // Its path text, for messages and the client's file name only.
  auto path = [&] { return base + "/" + dir.name; };
  try {
    std::unique_ptr<platform::DirectoryHandle> handle;
    try {
      handle = top.OpenSubdirectory(dir.name);
    } catch (const platform::FileError& e) {
      // Gone since the listing, or no directory: no client. Otherwise it
      // counts as unreadable unless its attributes make it the other kind.
      if (NotFound(e)) return found;
      if (((platform::ReadDosAttributes(path()) & kShamAttributes) != 0) != live) found.problem = e;
      return found;
    }
    // Live or sham, by the hidden and system attributes (from the listing
    // where it gave them: one request less per client on a share).
    const uint32_t attributes =
        dir.attributes != platform::kInvalidFileAttributes ? dir.attributes : handle->Attributes();
    if (((attributes & kShamAttributes) != 0) == live) return found;
    const std::vector<platform::DirEntry> entries = handle->List();
    const platform::DirEntry* file = Lookup(entries, kClientFileName);
    if (file == nullptr || file->is_directory) return found;
    std::optional<ConfigDict> client =
        ParseClientFile(handle->ReadListedFile(*file), path() + "/" + file->name, &found.unparsable);
    if (!client) return found;
    if (live && AsciiLower(*client->Find("client.clientid")) != dir.lower) return found;
    for (size_t c = 0; c < std::size(kClasses); ++c) {
      const platform::DirEntry* sub = Lookup(entries, kClasses[c]);
      if (sub == nullptr || !sub->is_directory) continue;
      try {
        found.used[c] = AnyStagesFile(*handle->OpenSubdirectory(sub->name));
      } catch (const platform::FileError& e) {
        if (!NotFound(e)) throw;  // a class directory gone since the listing is unused
      }
    }
    found.client = std::move(client);
  } catch (const platform::FileError& e) {
    // An entry that went away since its listing is not there; any other
    // failure leaves the directory unread.
    found.client.reset();
    if (!NotFound(e)) found.problem = e;
  }
  return found;
}

class Scanner {
 public:
  // Adds the client that the file work found to the index (its GUID
  // back-filled first when its file has none), or notes the directory as
  // unreadable.
  void Take(Found& found) {
    if (found.problem) {
      result_.unreadable.emplace_back(found.problem->what());
      if (!result_.first_failure) result_.first_failure = std::move(found.problem);
      return;
    }
    if (!found.unparsable.empty()) result_.unparsable.push_back(std::move(found.unparsable));
    if (!found.client) return;
    ConfigDict& client = *found.client;
    ClientRecord record;
    record.id = *client.Find("client.clientid");
    if (const std::string* full = client.Find("client.fullname")) record.full = *full;
    record.guid = Guid(client);
    for (size_t c = 0; c < std::size(kClasses); ++c)
      if (found.used[c]) record.plist.emplace_back(kClasses[c]);
    result_.index.Set(record.id, record);
  }

  ScanResult Result() { return std::move(result_); }

 private:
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
  } catch (const platform::FileError& e) {
    // No such directory: no clients. One that cannot be read holds clients
    // that are not known.
    ScanResult none;
    if (!NotFound(e)) {
      none.unreadable.emplace_back(e.what());
      none.first_failure = e;
    }
    return none;
  }
  // Each client directory's files read, on the workers where the file system
  // allows it; the results taken in name order. A result lives from its
  // work to its taking only (a slot of its own for each of 20,000 clients
  // would be megabytes).
  std::vector<std::unique_ptr<Found>> found(dirs.size());
  Scanner scanner;
  RunInOrder(
      dirs.size(), platform::Fs().ThreadSafe() ? kScanThreads : 1,
      platform::AvailableProcessors() >= 2 ? std::chrono::microseconds(0) : kSlowClient,
      [&](size_t i) { found[i] = std::make_unique<Found>(Examine(*top, base, dirs[i], live)); },
      [&](size_t i) {
        scanner.Take(*found[i]);
        found[i].reset();
      });
  // The busy window closes (with `busy` also when the scan throws).
  if (busy) busy->destroy();
  return scanner.Result();
}

}  // namespace velmora::clients::internal
