// The client store: client directories and client files under the data
// directory, the client index (ClientIndex) and its cache file
// "Clients.index", the GUID back-fill, and the module state `localedict`.
//
// Layout under the data directory (edict's DATAPATH, Windows path text
// without a final backslash):
//   <code name>\CLIENT.            the client file (INI), one directory per client
//   <code name>\SMR|AT|EXP\Stages.* marks the protocol class as used
//   Clients.index                  the cached index (pickle protocol 1)
// A client directory with the hidden or system DOS attribute is a sham
// client; ordinary listings show live clients only.
//
// Every file operation goes through platform::Fs(). Client files and the
// index file are replaced by writing a sibling ("$$" for client files,
// "WORK" for the index), flushing it and renaming it into place, so a crash
// or a full disk leaves the old or the new content, never a half-written file.
//
// The functions take the environment dictionary as an argument; the busy
// window is opened through a factory (clients/busy.h), none when it is empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/busy.h"
#include "clients/client_index.h"
#include "common/config_dict.h"
#include "common/value.h"

namespace velmora::clients {

// The environment dictionary: a Value dictionary keyed by Unicode texts
// ("DATAPATH", "ARCHIVES", "SETTINGS", "FIXFONT", ...); path values are texts
// (Unicode or byte).
using Edict = Value;

inline constexpr std::string_view kIndexFileName = "Clients.index";
inline constexpr std::string_view kIndexWorkSuffix = "WORK";
inline constexpr std::string_view kClientFileSuffix = "$$";
inline constexpr std::string_view kUnknownGuid = "Unknown";
inline constexpr std::string_view kScanBusyText = "Busy examining client files...";

// --- Module state ----------------------------------------------------------

// A new dictionary holding only ARCHIVES = C:\Velmora\Archives and
// DATAPATH = C:\Velmora\Clients: what `localedict` holds until replaced.
Edict InitialLocalEdict();
// The module's current environment dictionary (shared, not copied).
const Edict& localedict();
// Makes `dict` the module's current environment dictionary.
void SetEdict(const Edict& dict);

// The text stored under `key`, or nothing when `edict` is no dictionary or
// has no text there.
std::optional<std::string> EdictText(const Edict& edict, std::string_view key);
// edict's DATAPATH. Throws clients::Error when it is missing.
std::string DataPath(const Edict& edict);

// --- Code names and paths --------------------------------------------------

// Throws clients::Error, naming the code name, when it is empty, is made of
// periods only ("." or ".."; Windows drops trailing periods, so "..." names
// the data directory itself), or holds "\", "/" or ":": such a name could
// reach a file outside the client's directory. Also refused, because Windows
// would take them for something other than the client's own directory: a
// name holding < > " | ? * or a control character, a name ending in a period
// or blank ("jdoe." is jdoe's directory), and a device name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, in any case, also with an extension
// such as "nul.txt"). A refused name never becomes part of a path.
void CheckCodeName(std::string_view code);
// DATAPATH\<code>\CLIENT. after CheckCodeName (which may throw).
std::string ClientFilePath(const Edict& edict, std::string_view code);
// DATAPATH/Clients.index. Throws clients::Error without DATAPATH.
std::string IndexPath(const Edict& edict);

// --- Client files ------------------------------------------------------------

// The ConfigDict of `pathbase`\Client. (its "__filename" that path); nothing
// when the file is missing, unreadable, not parseable or has no
// client.clientid.
std::optional<ConfigDict> GetClientFile(const std::string& pathbase);

// The ConfigDict of the client file `pathname`; nothing when it cannot be
// read or parsed.
std::optional<ConfigDict> ReadClientFile(const std::string& pathname);

// Writes `client` to DATAPATH\<client.clientid>\CLIENT., or to `override`
// when given, and returns 0. Removes "pcode" from `client` itself first. The
// old text merged by the INI writer comes from the dictionary's "__filename"
// file, except when that names the target itself: then the file is written
// from the dictionary alone (as the in-place rewrite of the target would).
// Throws clients::Error without a usable client.clientid (no override), and
// platform::FileError when the file cannot be written; the old file is then
// unchanged.
int WriteClientFile(ConfigDict& client, const Edict& edict,
                    const std::optional<std::string>& override = std::nullopt);

// --- Scans and the index -----------------------------------------------------

// Scans client directories into a ClientIndex: `pathn` (a directory followed
// by "\*") or DATAPATH\*; live clients when `live` is non-zero, otherwise sham
// clients only. Directories are visited in the plain order of their
// lower-cased names; a later record with the same id replaces an earlier one.
// Clients without client.xguid get one (their files rewritten from the
// dictionary alone); when any did, DATAPATH's index file is rebuilt once
// after the scan. A busy window (large form) shows while it runs when `root`
// is not empty. Unreadable or broken client directories are left out (the
// unreadable ones noted for TakeUnreadableClientDirs); a missing directory
// gives an empty index. Throws clients::Error for a
// pattern that is not a directory followed by "\*", platform::FileError when
// the index rebuild after a back-fill cannot write the index file.
ClientIndex makeCDlist(const BusyFactory& root, const Edict& edict,
                       const std::optional<std::string>& pathn = std::nullopt, int live = 1);

// Why each client directory that this thread's scans could not read since
// the last call was left out, one message each ("Cannot open directory
// <path>: Permission denied"), in scan order and each once; the list is
// emptied. A directory counts as unreadable when opening or listing it, or
// reading its client file or a class directory, fails for another reason
// than a missing entry (an I/O error, a denied permission, a dropped
// connection); directories that hold no client are passed over without a
// message. A scan that meets one still returns the clients it could read,
// and a rebuild then writes no index file (the old one stays as it was).
std::vector<std::string> TakeUnreadableClientDirs();

// Why each client file that this thread's scans could not parse since the
// last call was left out ("The client file <path> cannot be parsed, so it is
// no client: <why>"), in scan order and each once; the list is emptied. Such
// a directory holds no client of the index; the scan and the index go on as
// without it (velmora-data names each on stderr, the chooser's lists stay as
// they are).
std::vector<std::string> TakeUnparsableClientFiles();

// The sham clients of the data directory: makeCDlist with live 0.
ClientIndex ShamClientList(const BusyFactory& root, const Edict& edict);

// forceflag false: deletes the index file, ignoring a missing file or a
// failed delete. forceflag true: a live scan of the data directory (busy
// window when `root` is not empty) written to Clients.indexWORK, flushed and
// renamed over Clients.index. Throws platform::FileError when the index file
// cannot be written or renamed, and when a client directory could not be
// read (the first in scan order is named: "Clients.index not rebuilt: Cannot
// read ..."; every one is noted for TakeUnreadableClientDirs); either way
// the old index stays as it was.
void NewClientIndexNeeded(const BusyFactory& root, const Edict& edict, bool forceflag);

// The index read from the index file. The file is built first when it is
// missing, and rebuilt when it cannot be read or decoded. Never compared with
// the directories. A build that could not read every client directory
// returns the clients it read and writes no file. Throws platform::FileError
// when it has to be built and cannot be written.
ClientIndex _loadCdict(const BusyFactory& root, const Edict& edict);

// Gives the client file `pathname` a GUID when it has none: 0 when it was
// added (the file rewritten from the dictionary alone, then the index
// rebuilt) or was already there (nothing written); 2 when the file has no
// client.clientid (or cannot be read). Throws platform::FileError when the
// client file or the index cannot be written (the client file keeps its old
// content).
int _updateGUIDentry(const std::string& pathname, const Edict& edict);

// _updateGUIDentry on DATAPATH\<id>\CLIENT.; 1 when that file does not
// exist. Throws clients::Error for a code name that CheckCodeName refuses.
int UpdateClientGUIDEntry(std::string_view id, const Edict& edict);

}  // namespace velmora::clients
