#include "clients/store.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "clients/error.h"
#include "clients/guid.h"
#include "clients/internal/store_internal.h"
#include "common/file_names.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmora::clients {

namespace {

constexpr std::string_view kClientIdKey = "client.clientid";
constexpr std::string_view kXguidKey = "client.xguid";
constexpr std::string_view kProtocolKey = "pcode";

Edict& State() {
  static Edict state = InitialLocalEdict();
  return state;
}

// The bytes of `dict` as WriteConfigFD writes them, merged into the lines of
// the file its "__filename" names when `merge` is set, from the dictionary
// alone otherwise.
std::string RenderClientFile(const ConfigDict& dict, bool merge) {
  platform::StringFile out;
  if (merge || !dict.Contains(ini::kFilenameKey)) {
    ini::WriteConfigFD(out, dict);
  } else {
    ConfigDict alone = dict;
    alone.Erase(ini::kFilenameKey);
    ini::WriteConfigFD(out, alone);
  }
  return std::move(out.text);
}

// Whether two path texts name the same file (as resolved on this host).
bool SamePath(const std::string& a, const std::string& b) {
  if (a == b) return true;
  try {
    return platform::HostPath(a) == platform::HostPath(b);
  } catch (const platform::FileError&) {
    return false;
  }
}

// Writes the index file: the work file, flushed, renamed over the index.
void WriteIndexFile(const Edict& edict, const ClientIndex& index) {
  // The index is a cache: a crash that undoes the rename leaves the old,
  // complete index, so the directory need not be synced.
  platform::ReplaceFile(IndexPath(edict), EncodeClientIndex(index), kIndexWorkSuffix,
                        platform::SyncDirectory::kNo);
}

// The client directories that this thread's scans could not read, until
// taken (TakeUnreadableClientDirs).
std::vector<std::string>& Unreadable() {
  thread_local std::vector<std::string> unreadable;
  return unreadable;
}

// The client files that this thread's scans could not parse, until taken
// (TakeUnparsableClientFiles).
std::vector<std::string>& Unparsable() {
  thread_local std::vector<std::string> unparsable;
  return unparsable;
}

// Appends the messages of `found` to `noted` that it does not hold yet.
void NoteOnce(std::vector<std::string>& noted, const std::vector<std::string>& found) {
  for (const std::string& problem : found)
    if (std::find(noted.begin(), noted.end(), problem) == noted.end()) noted.push_back(problem);
}

// internal::Scan, its unreadable directories and unparsable client files
// noted (each once).
internal::ScanResult NotedScan(const BusyFactory& root, const std::string& pattern, bool live) {
  internal::ScanResult result = internal::Scan(root, pattern, live);
  NoteOnce(Unreadable(), result.unreadable);
  NoteOnce(Unparsable(), result.unparsable);
  return result;
}

// A live scan of the data directory written to the index file, unless a
// client directory could not be read: an incomplete index never replaces
// the file (the old one stays whole).
internal::ScanResult RebuildIndex(const BusyFactory& root, const Edict& edict) {
  internal::ScanResult result = NotedScan(root, platform::JoinPath(DataPath(edict), "*"), true);
  if (!result.first_failure) WriteIndexFile(edict, result.index);
  return result;
}

}  // namespace

// ---- Module state -------------------------------------------------------------

Edict InitialLocalEdict() {
  Edict dict = Value::NewDict();
  dict.DictSet(Value::Text("ARCHIVES"), Value::Text("C:\\Velmora\\Archives"));
  dict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Velmora\\Clients"));
  return dict;
}

const Edict& localedict() { return State(); }

void SetEdict(const Edict& dict) { State() = dict; }

std::optional<std::string> EdictText(const Edict& edict, std::string_view key) {
  if (!edict.IsDict()) return std::nullopt;
  const Value* v = edict.DictGet(Value::Text(std::string(key)));
  if (v == nullptr) v = edict.DictGet(Value::Bytes(std::string(key)));
  if (v == nullptr || !v->IsString()) return std::nullopt;
  return std::string(v->AsString());
}

std::string DataPath(const Edict& edict) {
  std::optional<std::string> path = EdictText(edict, "DATAPATH");
  if (!path) throw Error("The environment dictionary names no data directory (DATAPATH)");
  return *path;
}

// ---- Code names and paths -------------------------------------------------------

void CheckCodeName(std::string_view code) {
  const std::string problem = FileNameProblem(code, "the data directory");
  if (!problem.empty())
    throw Error("Refused client code name \"" + DisplayText(code) + "\": it " + problem);
}

std::string ClientFilePath(const Edict& edict, std::string_view code) {
  CheckCodeName(code);
  return platform::JoinPath(DataPath(edict), code, "CLIENT.");
}

std::string IndexPath(const Edict& edict) {
  return DataPath(edict) + "/" + std::string(kIndexFileName);
}

// ---- Client files -------------------------------------------------------------

std::optional<ConfigDict> ReadClientFile(const std::string& pathname) {
  try {
    return ini::LoadConfig(pathname);
  } catch (const ini::Error&) {
  } catch (const platform::FileError&) {
  }
  return std::nullopt;
}

std::optional<ConfigDict> GetClientFile(const std::string& pathbase) {
  std::optional<ConfigDict> dict = ReadClientFile(platform::JoinPath(pathbase, "Client."));
  if (dict && !dict->Contains(kClientIdKey)) return std::nullopt;
  return dict;
}

int WriteClientFile(ConfigDict& client, const Edict& edict,
                    const std::optional<std::string>& override) {
  // The target: the path given, or the client file of client.clientid.
  std::string target;
  if (override) {
    target = *override;
  } else {
    const std::string* id = client.Find(kClientIdKey);
    if (id == nullptr) throw Error("The client dictionary has no client.clientid: no client file to write");
    target = ClientFilePath(edict, *id);
  }
  // The protocol class is never written.
  client.Erase(kProtocolKey);
  // Rewriting the target in place would empty it before the writer reads
  // the old text, so when the dictionary came from the target itself it is
  // written alone.
  const std::string* old = client.Find(ini::kFilenameKey);
  bool merge = old != nullptr && !SamePath(*old, target);
  platform::ReplaceFile(target, RenderClientFile(client, merge), kClientFileSuffix);
  return 0;
}

namespace internal {

std::optional<std::string> WriteNewGuid(ConfigDict& client, const std::string& path) {
  std::optional<std::string> guid = xconvert(getGUID());
  if (guid) client.Set(std::string(kXguidKey), *guid);
  platform::ReplaceFile(path, RenderClientFile(client, false), kClientFileSuffix);
  return guid;
}

std::optional<ConfigDict> ParseClientFile(const std::string& bytes, const std::string& path,
                                          std::string* why) {
  try {
    ConfigDict dict = ini::LoadConfigString(bytes);
    if (!dict.Contains(kClientIdKey)) return std::nullopt;
    dict.Set(std::string(ini::kFilenameKey), path);
    return dict;
  } catch (const ini::Error& e) {
    if (why != nullptr) *why = "The client file " + path + " cannot be parsed, so it is no client: " + e.what();
    return std::nullopt;
  }
}

}  // namespace internal

// ---- Scans and the index ----------------------------------------------------------

ClientIndex makeCDlist(const BusyFactory& root, const Edict& edict,
                       const std::optional<std::string>& pathn, int live) {
  std::string pattern = pathn ? *pathn : platform::JoinPath(DataPath(edict), "*");
  internal::ScanResult result = NotedScan(root, pattern, live != 0);
  // Every back-fill rebuilds the data directory's index; one rebuild after
  // the scan leaves the same files as one per back-fill would, and keeps the
  // first listing of many clients without GUIDs linear.
  if (result.backfilled) RebuildIndex(BusyFactory(), edict);
  return std::move(result.index);
}

ClientIndex ShamClientList(const BusyFactory& root, const Edict& edict) {
  return makeCDlist(root, edict, std::nullopt, 0);
}

void NewClientIndexNeeded(const BusyFactory& root, const Edict& edict, bool forceflag) {
  if (forceflag) {
    internal::ScanResult result = RebuildIndex(root, edict);
    // The rebuild failed: the first directory it could not read is named.
    if (const std::optional<platform::FileError>& e = result.first_failure)
      throw platform::FileError(e->path(), e->error_number(),
                                std::string(kIndexFileName) + " not rebuilt: " + e->what());
    return;
  }
  try {
    platform::Fs().Remove(IndexPath(edict));
  } catch (const platform::FileError&) {
    // Missing already, or held by another program: the next load rebuilds it.
  }
}

ClientIndex _loadCdict(const BusyFactory& root, const Edict& edict) {
  std::string path = IndexPath(edict);
  std::string bytes;
  try {
    bytes = platform::Fs().ReadFile(path, platform::FileKind::kClientIndex);
  } catch (const platform::FileError&) {
    // Missing (or unreadable): built as the rule for a missing index says.
    // A data folder that may only be read still lists its clients when it
    // has no index: the scan is the listing, and nothing is cached. (A
    // folder that is not there, or an index there that cannot be read, is
    // still an error.)
    if (platform::Fs().Exists(path) || !platform::Fs().IsDirectory(DataPath(edict)))
      return std::move(RebuildIndex(root, edict).index);
    internal::ScanResult result = NotedScan(root, platform::JoinPath(DataPath(edict), "*"), true);
    if (!result.first_failure) {
      try {
        WriteIndexFile(edict, result.index);
      } catch (const platform::FileError&) {
      }
    }
    return std::move(result.index);
  }
  try {
    return DecodeClientIndex(std::move(bytes));
  } catch (const pickle::DecodeError&) {
  }
  // An index that does not decode is of no use to anyone: treated like a
  // missing one.
  return std::move(RebuildIndex(root, edict).index);
}

std::vector<std::string> TakeUnreadableClientDirs() { return std::exchange(Unreadable(), {}); }

std::vector<std::string> TakeUnparsableClientFiles() { return std::exchange(Unparsable(), {}); }

int _updateGUIDentry(const std::string& pathname, const Edict& edict) {
  // A file that cannot be read counts as one without client.clientid.
  std::optional<ConfigDict> client = ReadClientFile(pathname);
  if (!client || !client->Contains(kClientIdKey)) return 2;
  // A client that has a GUID keeps it.
  if (client->Contains(kXguidKey)) return 0;
  // A new GUID, written into the file; the dictionary names this very file,
  // so it is written alone.
  internal::WriteNewGuid(*client, pathname);
  // The index lists GUIDs: rebuilt.
  NewClientIndexNeeded(BusyFactory(), edict, true);
  return 0;
}

int UpdateClientGUIDEntry(std::string_view id, const Edict& edict) {
  std::string path = ClientFilePath(edict, id);
  if (!platform::Fs().Exists(path)) return 1;
  return _updateGUIDentry(path, edict);
}

}  // namespace velmora::clients
