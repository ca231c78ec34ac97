/*
 * Runs the client store against real files and checks its listings, its index file, the GUID
 * back-fill and the writing of client files. A test lays out client directories under a temporary
 * host directory that the store knows as C:\Data, calls the store with an edict whose DATAPATH
 * points there, and compares the returned index with the bytes on disk. Failures and call counts
 * come from file systems installed with ScopedFileSystem, which stay in force until the end of
 * their scope. The local edict and the list of unreadable directories outlive a single call, so
 * the test of the first puts it back and the tests of the second empty it before they scan.
 */
#include "clients/store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "clients/error.h"
#include "clients/guid.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/dos_attributes.h"
#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "index_print.h"
#include "support/forwarding_file_system.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;
using platform::FaultyFileSystem;

// The edict holds DATAPATH and nothing else, which is all that the calls made with it here need.
// The path is in DOS form, while the tests reach the same directory on the host through
// TempDrives.
Edict EdictFor(const std::string& datapath) {
  Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(datapath));
  return edict;
}

// A client file as the suite's other programs write it: mixed-case names,
// a comment, CR LF.
std::string ClientText(const std::string& id, const std::string& full,
                       const std::optional<std::string>& xguid = std::nullopt) {
  // The leading comment line and the mixed-case names serve as markers: a file written from the
  // dictionary alone loses both, and a file merged with this text keeps them.
  std::string text = "; written by the intake program\r\n[Client]\r\nClientID = " + id +
                     "\r\nFullName = " + full + "\r\nBiologicalSex = F\r\n";
  // Without this line the client has no GUID, and a scan that meets it starts the back-fill, which
  // rewrites the client file and the index. Tests that want a scan to leave files alone must pass
  // a GUID.
  if (xguid) text += "xguid = " + *xguid + "\r\n";
  return text + "\r\n[Info]\r\nOriginDate = yyyymmdd\r\n";
}

// The codes come out in the order in which the index is walked, so a comparison with a list checks
// the order as well as the membership.
std::vector<std::string> Codes(const ClientIndex& index) {
  std::vector<std::string> codes;
  for (const ClientIndex::Entry& e : index) codes.emplace_back(e.code());
  return codes;
}

// Holds when the text has 26 characters and survives expansion and compression unchanged. The
// expansion reports malformed text by throwing Error, which counts here as a plain no, so a caller
// can use this on a value such as "Unknown".
bool IsCompressedGuid(const std::string& text) {
  try {
    return text.size() == 26 && xconvert(convertx(text)) == text;
  } catch (const Error&) {
    return false;
  }
}

// What the INI writer gives for a dictionary written alone.
std::string WrittenAlone(ConfigDict dict) {
  // The dictionary is taken by value, so dropping the file name key here leaves the caller's
  // dictionary with its own.
  platform::StringFile out;
  dict.Erase(ini::kFilenameKey);
  ini::WriteConfigFD(out, dict);
  return out.text;
}

// Each test gets a new set of temporary drives and an empty Data directory. The helpers take names
// relative to Data with forward slashes, as the host writes them, while the edict gives the store
// the DOS path of the same place.
class ClientStore : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(drives.c() / "Data"); }

  void Client(const std::string& dir, const std::string& text) {
    drives.Write("Data/" + dir + "/CLIENT", text);
  }
  // The one byte is filler, because class directories are judged by the names of their entries.
  // Missing parent directories come into being with the file.
  void Entry(const std::string& relative) { drives.Write("Data/" + relative, "x"); }
  void Dir(const std::string& relative) { fs::create_directories(drives.c() / "Data" / relative); }
  std::string Read(const std::string& relative) const { return drives.Read("Data/" + relative); }
  bool Exists(const std::string& relative) const { return fs::exists(drives.c() / "Data" / relative); }
  // The index file decoded.
  ClientIndex IndexFile() const {
    return IndexFromValue(pickle::Decode(drives.Read("Data/Clients.index")));
  }
  void SetAttributes(const std::string& dir, uint32_t attributes) {
    try {
      platform::WriteDosAttributes("C:\\Data\\" + dir, attributes);
    } catch (const platform::FileError& e) {
      GTEST_SKIP() << "no user extended attributes here: " << e.what();
    }
  }

  testing::TempDrives drives;
  Edict edict = EdictFor("C:\\Data");
  // Two different GUIDs in the compressed form of 26 characters, so that a test can tell which
  // file a record took its GUID from. The first is dereferenced at once because the conversion
  // returns an optional.
  const std::string guid1 = *xconvert("{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}");
  const std::string guid2 = std::string(26, '0');
};

TEST(ClientStoreState, LocalEdictStartsWithTwoKeysAndIsReplaced) {
  Edict initial = InitialLocalEdict();
  ASSERT_EQ(initial.Dict().size(), 2u);
  EXPECT_EQ(EdictText(initial, "ARCHIVES"), "C:\\Velmora\\Archives");
  EXPECT_EQ(EdictText(initial, "DATAPATH"), "C:\\Velmora\\Clients");
  // Expects that nothing has replaced the process-wide edict before this point, so a test that
  // calls SetEdict has to put the initial one back, as this one does at its end.
  EXPECT_EQ(localedict(), initial);
  Edict mine = EdictFor("D:\\Elsewhere");
  SetEdict(mine);
  EXPECT_EQ(EdictText(localedict(), "DATAPATH"), "D:\\Elsewhere");
  SetEdict(InitialLocalEdict());
  // An edict without DATAPATH is an error, not a fallback to the local edict's directory.
  EXPECT_THROW(DataPath(Value::NewDict()), Error);
}

// Hostile code names are refused before any path is formed from them: no
// file system call is made by the functions that take a code name.
TEST(ClientStoreState, CodeNamesThatCouldLeaveTheDataDirectoryAreRefused) {
  using namespace std::string_literals;
  // The near misses mark the edges of the rule: COM1 and LPT9 are device names but COM0 and LPT10
  // are not, "nul.txt" is refused for the part before its period, and "x..y" passes because its
  // periods stand inside the name. The s suffix on "a\0b" keeps the NUL and what follows it; a
  // plain literal would become "a", a name that is allowed. Literals split after a hex escape keep
  // the next letter from being read as one more hex digit.
  struct Case {
    std::string code;
    bool refused;
  } cases[] = {
      {"jdoe", false},   {"J Doe", false},  {"a.b", false},         {"x..y", false},
      {"con1", false},   {"icon", false},   {"nullify", false},     {"COM0", false},
      {"LPT10", false},  {"a$b", false},    {"Ren\xc3\xa9" "e", false}, {"a%b", false},
      {"", true},        {".", true},       {"..", true},           {"...", true},
      {"..\\x", true},   {"a\\b", true},    {"a/b", true},          {"../etc", true},
      {"a\\..\\..\\b", true}, {"C:x", true}, {"C:\\x", true},       {"jdoe:", true},
      {"\\\\host", true}, {"\\\\srv\\share", true},
      {"CON", true},     {"con", true},     {"NUL", true},          {"nul.txt", true},
      {"Aux", true},     {"PRN", true},     {"COM1", true},         {"lpt9", true},
      {"CON .x", true},  {"CONOUT$", true},
      {"a<b", true},     {"a>b", true},     {"a\"b", true},         {"a|b", true},
      {"a?b", true},     {"a*b", true},     {"a\tb", true},         {"a\nb", true},
      {"a\rb", true},    {"a\x1f" "b", true}, {"a\0b"s, true},
      {"jdoe.", true},   {"jdoe ", true},
  };
  testing::TempDrives drives;
  fs::create_directories(drives.c() / "Data");
  Edict edict = EdictFor("C:\\Data");
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.code));
    if (!c.refused) {
      EXPECT_NO_THROW(CheckCodeName(c.code));
      EXPECT_EQ(ClientFilePath(edict, c.code), "C:\\Data\\" + c.code + "\\CLIENT.");
      continue;
    }
    EXPECT_THROW(CheckCodeName(c.code), Error);
    // A new counter for each refused name, so the zero below covers exactly the three calls made
    // under it: forming the path, updating the GUID and writing the file.
    FaultyFileSystem counting(platform::RealFileSystem());
    platform::ScopedFileSystem use(counting);
    EXPECT_THROW(ClientFilePath(edict, c.code), Error);
    EXPECT_THROW(UpdateClientGUIDEntry(c.code, edict), Error);
    // The dictionary was not loaded from a file, so the code name is the only thing from which the
    // target path can be formed.
    ConfigDict client;
    client.Set("client.clientid", c.code);
    client.Set("client.fullname", "Hostile");
    EXPECT_THROW(WriteClientFile(client, edict), Error);
    EXPECT_EQ(counting.calls(), 0);
  }
  EXPECT_TRUE(fs::is_empty(drives.c() / "Data"));
}

// One hidden or system bit makes a directory a sham client, and other attribute bits leave it
// live. The four clients therefore split into two lists that share no code.
TEST_F(ClientStore, HiddenAndSystemDirectoriesAreShamClients) {
  Client("live", ClientText("live", "Live One", guid1));
  Client("hidden", ClientText("hidden", "Hidden One", guid1));
  Client("system", ClientText("system", "System One", guid1));
  Client("archived", ClientText("archived", "Read Only", guid1));
  SetAttributes("hidden", platform::kAttributeHidden);
  SetAttributes("system", platform::kAttributeSystem);
  SetAttributes("archived", platform::kAttributeReadOnly | 0x20);
  // A name that begins with a period is never listed.
  Client(".dotted", ClientText(".dotted", "Dotted", guid1));

  EXPECT_EQ(Codes(makeCDlist({}, edict)), (std::vector<std::string>{"archived", "live"}));
  EXPECT_EQ(Codes(ShamClientList({}, edict)), (std::vector<std::string>{"hidden", "system"}));
  // A mask of 0 as the last argument turns makeCDlist into the sham listing.
  EXPECT_EQ(Codes(makeCDlist({}, edict, std::nullopt, 0)), Codes(ShamClientList({}, edict)));
}

// A live scan takes a client only if its id equals the directory name, letter case aside, and keys
// it by the id as the file spells it: directory Mixed with id mIXED gives the key "mIXED". In
// jsmith-dir the id is jsmith, so the live scan passes it over.
TEST_F(ClientStore, CodeNameMustMatchItsDirectoryInLiveScansOnly) {
  Client("JDoe", ClientText("jdoe", "Jane Doe", guid1));
  Client("jsmith-dir", ClientText("jsmith", "John Smith", guid1));
  Client("Mixed", ClientText("mIXED", "Mixed Case", guid1));
  ClientIndex live = makeCDlist({}, edict);
  EXPECT_EQ(Codes(live), (std::vector<std::string>{"jdoe", "mIXED"}));
  EXPECT_EQ(live.Find("jdoe")->id, "jdoe");

  SetAttributes("JDoe", platform::kAttributeHidden);
  SetAttributes("jsmith-dir", platform::kAttributeHidden);
  // With the two directories hidden the name check no longer applies, so jsmith appears although
  // its directory is called jsmith-dir. Mixed is still live and therefore absent.
  ClientIndex sham = ShamClientList({}, edict);
  EXPECT_EQ(Codes(sham), (std::vector<std::string>{"jdoe", "jsmith"}));
  EXPECT_EQ(sham.Find("jsmith")->full, "John Smith");
}

// A class enters the plist when its directory holds an entry whose name starts with "stages." in
// any letter case. The plist follows the fixed order SMR, AT, EXP and not the order on disk: b2
// has its EXP directory made before its SMR one and still lists SMR first.
TEST_F(ClientStore, RecordFieldsAndPlistInClassOrder) {
  Client("a1", ClientText("a1", "Ann  Two Spaces", guid1));
  Entry("a1/SMR/stages.5");
  Dir("a1/AT");                   // empty: not used
  Client("b2", ClientText("b2", "Bo", guid2));
  Entry("b2/exp/STAGES.b2");      // any case of the names
  Entry("b2/Smr/Stages.");
  Entry("b2/AT/xstages.1");       // decoys only
  Entry("b2/AT/stages_old.txt");
  Entry("b2/AT/stages");
  Client("c3", ClientText("c3", "Cy", guid1));
  Dir("c3/SMR/Stages.old");       // any entry counts, a directory too
  Entry("c3/EXP");                // a file, not a class directory
  // A missing full name does not drop the client; the record holds an empty text instead.
  Client("d4", "[client]\r\nclientid = d4\r\nxguid = " + guid1 + "\r\n");  // no full name
  ClientIndex index = makeCDlist({}, edict);
  ASSERT_EQ(Codes(index), (std::vector<std::string>{"a1", "b2", "c3", "d4"}));
  EXPECT_EQ(*index.Find("a1"), (ClientRecord{"a1", "Ann  Two Spaces", guid1, {"SMR"}}));
#ifdef _WIN32
  // Windows' own wildcard rule lets "stages.*" find the file "stages" too.
  EXPECT_EQ(*index.Find("b2"), (ClientRecord{"b2", "Bo", guid2, {"SMR", "AT", "EXP"}}));
#else
  EXPECT_EQ(*index.Find("b2"), (ClientRecord{"b2", "Bo", guid2, {"SMR", "EXP"}}));
#endif
  EXPECT_EQ(index.Find("c3")->plist, std::vector<std::string>{"SMR"});
  EXPECT_EQ(*index.Find("d4"), (ClientRecord{"d4", "", guid1, {}}));
}

TEST_F(ClientStore, LaterRecordWithTheSameIdWins) {
  for (const char* dir : {"b", "a", "c"}) {
    Client(dir, ClientText("same", std::string("from ") + dir, guid1));
    // The directories must be sham, because a live scan would refuse all three: their common id
    // "same" matches none of the names a, b and c.
    SetAttributes(dir, platform::kAttributeHidden);
  }
  ClientIndex sham = ShamClientList({}, edict);
  ASSERT_EQ(sham.size(), 1u);
  EXPECT_EQ(sham.Find("same")->full, "from c");  // a, b, c in sorted order
}

TEST_F(ClientStore, BrokenClientDirectoriesAreLeftOutAndTheScanGoesOn) {
  Client("good1", ClientText("good1", "One", guid1));
  Client("noparse", "clientid = noparse\r\n");  // no section header
  Client("noid", "[client]\r\nfullname = Nobody\r\n");
  Client("empty", "");
  Dir("isdir/CLIENT");
  // The section after the junk is well formed and its id matches the directory, so only the 10 <<
  // 20 = 10485760 bytes of control characters before it can keep this client out.
  Client("junk", std::string(10 << 20, '\x01') + "\n[client]\nclientid=junk\n");
  Dir("nofile");
  Entry("plainfile");
  Client("good2", ClientText("good2", "Two", guid1));
  EXPECT_EQ(Codes(makeCDlist({}, edict)), (std::vector<std::string>{"good1", "good2"}));
}

// Fails listing and reading of every path that holds `marker`, as an
// unreadable directory would for a user other than root.
class UnreadablePaths : public testing::ForwardingFileSystem {
 public:
  explicit UnreadablePaths(std::string marker) : marker_(std::move(marker)) {}
  // The query and the two reading calls agree on the same paths, so code that asks first and code
  // that simply tries both meet the refusal.
  bool CanRead(const std::string& p) override { return !Hit(p) && inner().CanRead(p); }
  std::string ReadFile(const std::string& p, platform::FileKind kind) override {
    if (Hit(p)) throw platform::FileError(p, EACCES, "Cannot open " + p + ": Permission denied");
    return inner().ReadFile(p, kind);
  }
  std::vector<platform::DirEntry> ListDirectory(const std::string& p) override {
    if (Hit(p)) throw platform::FileError(p, EACCES, "Cannot list " + p + ": Permission denied");
    return inner().ListDirectory(p);
  }

 private:
  // The marker may stand anywhere in the path, in a directory or in a file name. For "locked", the
  // path of open/AT does not match although one of its entries does, so that listing still
  // succeeds and shows the entry's name.
  bool Hit(const std::string& p) const { return p.find(marker_) != std::string::npos; }
  std::string marker_;
};

TEST_F(ClientStore, UnreadableDirectoriesAreLeftOutAndNamed) {
  Client("locked", ClientText("locked", "Locked", guid1));      // nothing readable
  Client("open", ClientText("open", "Open", guid1));
  Entry("open/SMR/stages.1");
  Entry("open/AT/Stages.locked");                                 // the AT listing works
  Entry("open/EXP/stages.1");
  // The new name matches the marker and is no longer that of a class, so open loses EXP from its
  // plist without being reported as unreadable.
  fs::rename(drives.c() / "Data/open/EXP", drives.c() / "Data/open/EXPlocked");
  Client("part", ClientText("part", "Part", guid1));
  Entry("part/lockedSMR/stages.1");
  fs::rename(drives.c() / "Data/part/lockedSMR", drives.c() / "Data/part/SMR");
  UnreadablePaths unreadable("locked");
  platform::ScopedFileSystem use(unreadable);
  // Empties the list that earlier scans in this process may have filled, so that what is taken
  // after the scan belongs to this scan alone.
  TakeUnreadableClientDirs();
  ClientIndex index = makeCDlist({}, edict);
  EXPECT_EQ(Codes(index), (std::vector<std::string>{"open", "part"}));
  EXPECT_EQ(index.Find("open")->plist, (std::vector<std::string>{"SMR", "AT"}));
  const std::vector<std::string> unread = TakeUnreadableClientDirs();
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_TRUE(unread[0].starts_with("Cannot list ")) << unread[0];
  EXPECT_TRUE(unread[0].ends_with("/locked: Permission denied")) << unread[0];
  EXPECT_TRUE(TakeUnreadableClientDirs().empty());  // taken
}

TEST_F(ClientStore, UnlistableClientDirectoryIsNamedAndNoIndexWritten) {
  Client("shut", ClientText("shut", "Shut", guid1));
  Entry("shut/AT/stages.x");
  Client("ok", ClientText("ok", "Ok", guid1));
  // Only the client directory itself cannot be listed (like a directory
  // with search permission but no read permission): what it holds is not
  // guessed from paths.
  struct ShutDirectory : testing::ForwardingFileSystem {
    // The path arrives here in the host's form with forward slashes, which is why the test is for
    // "/shut". Files below that directory can still be read by path; the scan must not use that to
    // list the client anyway.
    std::vector<platform::DirEntry> ListDirectory(const std::string& p) override {
      if (p.ends_with("/shut")) throw platform::FileError(p, EACCES, "Cannot list " + p);
      return inner().ListDirectory(p);
    }
  } shut;
  platform::ScopedFileSystem use(shut);
  TakeUnreadableClientDirs();
  ClientIndex index = _loadCdict({}, edict);
  EXPECT_EQ(Codes(index), std::vector<std::string>{"ok"});
  // An index written now would lack shut, and later loads would return it as it stands, without
  // looking at the directories. Writing none makes the next load scan again.
  EXPECT_FALSE(Exists("Clients.index"));
  EXPECT_FALSE(Exists("Clients.indexWORK"));
  const std::vector<std::string> unread = TakeUnreadableClientDirs();
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_TRUE(unread[0].ends_with("/shut")) << unread[0];
}

TEST_F(ClientStore, MissingDataDirectoryGivesAnEmptyIndex) {
  // A missing folder and a drive that does not exist both give an empty index and no exception.
  EXPECT_TRUE(makeCDlist({}, EdictFor("C:\\Nowhere")).empty());
  EXPECT_TRUE(makeCDlist({}, EdictFor("Q:\\No drive")).empty());
  EXPECT_TRUE(ShamClientList({}, EdictFor("C:\\Nowhere")).empty());
}

TEST_F(ClientStore, ListingPatternOtherThanADirectoryAndStarIsRefused) {
  Client("jdoe", ClientText("jdoe", "Jane", guid1));
  EXPECT_EQ(Codes(makeCDlist({}, edict, std::string("C:\\DATA\\*"))), std::vector<std::string>{"jdoe"});
  EXPECT_EQ(Codes(makeCDlist({}, edict, std::string("C:/Data/*"))), std::vector<std::string>{"jdoe"});
  // These lack the star, put letters before it, or have no directory part. The pattern "j*" would
  // match jdoe as a wildcard, but the listing takes a whole directory or nothing.
  for (const char* bad : {"C:\\Data", "C:\\Data\\", "C:\\Data\\j*", "*"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(makeCDlist({}, edict, std::string(bad)), Error);
  }
}

TEST_F(ClientStore, BackFillWritesAGuidWithoutCommentsAndRewritesTheIndex) {
  const std::string old_text = ClientText("jdoe", "Jane Doe");
  Client("jdoe", old_text);
  Entry("jdoe/SMR/stages.1");
  Client("has", ClientText("has", "Has Guid", guid1));
  ASSERT_FALSE(Exists("Clients.index"));

  // This plain scan also writes: jdoe has no GUID, so the scan makes one, rewrites the client file
  // and then rebuilds the index.
  ClientIndex index = makeCDlist({}, edict);
  const std::string guid = index.Find("jdoe")->guid;
  EXPECT_TRUE(IsCompressedGuid(guid)) << guid;
  // The file holds the dictionary alone: no comment, names lower case.
  ConfigDict expected = ini::LoadConfigString(old_text);
  // The GUID cannot be known beforehand, so the expected file takes it from the scan's own result.
  expected.Set("client.xguid", guid);
  EXPECT_EQ(Read("jdoe/CLIENT"), WrittenAlone(expected));
  EXPECT_EQ(Read("jdoe/CLIENT").find(';'), std::string::npos);
  EXPECT_NE(Read("jdoe/CLIENT").find("xguid=" + guid + "\r\n"), std::string::npos);
  EXPECT_EQ(Read("has/CLIENT"), ClientText("has", "Has Guid", guid1));  // untouched
  // The index file was rewritten and agrees with the scan.
  EXPECT_EQ(IndexFile(), index);
  EXPECT_FALSE(Exists("Clients.indexWORK"));
  EXPECT_FALSE(Exists("jdoe/CLIENT$$"));
}

TEST_F(ClientStore, ShamScanBackFillRebuildsTheLiveIndex) {
  Client("live", ClientText("live", "Live", guid1));
  Client("ghost", ClientText("ghost", "Ghost"));
  SetAttributes("ghost", platform::kAttributeHidden);
  // Only ghost lacks a GUID, so its back-fill is what sets off the rebuild. The index file then
  // lists live and not ghost, because a rebuild scans the live clients whichever listing caused
  // it.
  ClientIndex sham = ShamClientList({}, edict);
  EXPECT_TRUE(IsCompressedGuid(sham.Find("ghost")->guid));
  // The rebuilt index is the data directory's live one.
  EXPECT_EQ(Codes(IndexFile()), std::vector<std::string>{"live"});
}

TEST_F(ClientStore, BackFillThatCannotWriteListsUnknown) {
  Client("jdoe", ClientText("jdoe", "Jane Doe"));
  // Every write fails (reads still work): the client stays without a GUID.
  struct NoWrites : testing::ForwardingFileSystem {
    std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& p) override {
      throw platform::FileError(p, ENOSPC, "Cannot open for writing " + p + ": No space left on device");
    }
  } no_writes;
  platform::ScopedFileSystem use_no_writes(no_writes);
  ClientIndex index = makeCDlist({}, edict);
  // A failed back-fill does not stop the scan or drop the client. The record says "Unknown", and
  // the file keeps its old bytes, so a later scan can try again.
  EXPECT_EQ(index.Find("jdoe")->guid, "Unknown");
  EXPECT_EQ(Read("jdoe/CLIENT"), ClientText("jdoe", "Jane Doe"));
  EXPECT_FALSE(Exists("Clients.index"));
}

// Counts the file system calls of a first listing over n clients without
// GUIDs: one back-fill per client and one rebuild, so the count grows
// linearly (a rescan per back-fill would make it grow with n squared).
int FirstListingCalls(int n) {
  testing::TempDrives drives;
  for (int i = 0; i < n; ++i) {
    // Starting at 100 gives every code the same width, so the order of names is also the order of
    // numbers: c100, c101 and so on.
    std::string code = "c" + std::to_string(100 + i);
    drives.Write("Data/" + code + "/CLIENT", ClientText(code, "Name " + code));
    drives.Write("Data/" + code + "/SMR/stages.1", "");
  }
  FaultyFileSystem counter(platform::RealFileSystem());
  // With the mode kNone no call is made to fail, and the wrapper serves only as a counter. It is
  // built after the client files are in place, so their creation is not part of the count.
  counter.Arm(0, FaultyFileSystem::Mode::kNone);
  platform::ScopedFileSystem use(counter);
  Edict edict = EdictFor("C:\\Data");
  ClientIndex index = _loadCdict({}, edict);
  EXPECT_EQ(index.size(), static_cast<size_t>(n));
  for (const ClientIndex::Entry& e : index) EXPECT_TRUE(IsCompressedGuid(std::string(e.guid()))) << e.code();
  EXPECT_EQ(IndexFromValue(pickle::Decode(drives.Read("Data/Clients.index"))), index);
  return counter.calls();
}

TEST(ClientStoreBackFill, ManyClientsWithoutGuidsTakeLinearWork) {
  int small = FirstListingCalls(10);
  int large = FirstListingCalls(40);
  std::cout << "file system calls: 10 clients " << small << ", 40 clients " << large << "\n";
  // Four times the clients should cost at most four times the calls. With a fixed cost of 20 and
  // 30 per client, for instance, 10 clients take 320 calls and 40 take 1220, a ratio of about 3.8.
  // A rescan for each back-fill would push the ratio towards 16, so the bound of 5 separates the
  // two.
  EXPECT_LT(large, 5 * small);
}

// A scan that finds no clients is complete, unlike one that could not read a directory, so its
// index is written even though it is empty.
TEST_F(ClientStore, EmptyDataDirectoryGivesAnIndexFileWithAnEmptyDictionary) {
  EXPECT_TRUE(_loadCdict({}, edict).empty());
  Value decoded = pickle::Decode(Read("Clients.index"));
  ASSERT_TRUE(decoded.IsDict());
  EXPECT_TRUE(decoded.Dict().empty());
}

TEST_F(ClientStore, LoadReadsTheIndexAsItStandsAndRebuildsAnUndecodableOne) {
  Client("jdoe", ClientText("jdoe", "Jane", guid1));
  ClientIndex first = _loadCdict({}, edict);
  EXPECT_EQ(Codes(first), std::vector<std::string>{"jdoe"});
  // Never compared with the directories.
  Client("later", ClientText("later", "Later", guid1));
  EXPECT_EQ(_loadCdict({}, edict), first);
  // A rebuild or a drop brings the new client in.
  NewClientIndexNeeded({}, edict, false);
  EXPECT_FALSE(Exists("Clients.index"));
  NewClientIndexNeeded({}, edict, false);  // already gone: no error
  EXPECT_EQ(Codes(_loadCdict({}, edict)), (std::vector<std::string>{"jdoe", "later"}));

  // The cases cover bytes that do not decode and values that decode to the wrong shape: a list
  // where a dictionary belongs, and a record of three fields where id, full name, GUID and plist
  // make four. Either way the load must rebuild from the directories. The truncated case reads the
  // index while this table is being filled, so the load just above has to have written it.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"garbage", "not a pickle at all"},
      {"truncated", Read("Clients.index").substr(0, 20)},
      {"empty", ""},
      {"a list", pickle::EncodeProtocol2(Value::List({}))},
      {"a record of three fields",
       pickle::EncodeProtocol2([] {
         Value d = Value::NewDict();
         d.DictSet(Value::Bytes("x"), Value::Tuple({Value::Bytes("x"), Value::Bytes(""), Value::Bytes("")}));
         return d;
       }())},
      {"a code object", "cos\nsystem\n(S'echo hi'\ntR."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drives.Write("Data/Clients.index", c.bytes);
    EXPECT_EQ(Codes(_loadCdict({}, edict)), (std::vector<std::string>{"jdoe", "later"}));
    // The rebuild also replaces the bad file, so the next load does not have to scan again.
    EXPECT_EQ(Codes(IndexFile()), (std::vector<std::string>{"jdoe", "later"}));
  }
}

TEST_F(ClientStore, IndexFromOtherWritersIsRead) {
  // Unicode texts, a list as record, and keys that differ from the id, as
  // another program might write them.
  Value d = Value::NewDict();
  // No client directory exists in this test, so the record can only have come from the file. The
  // index is found under "Key" while the record keeps its own "id"; neither is adjusted to the
  // other.
  d.DictSet(Value::Text("Key"), Value::List({Value::Text("id"), Value::Bytes("Full"),
                                             Value::Bytes("Unknown"), Value::Tuple({Value::Text("AT")})}));
  drives.Write("Data/Clients.index", pickle::EncodeProtocol2(d));
  ClientIndex index = _loadCdict({}, edict);
  ASSERT_EQ(Codes(index), std::vector<std::string>{"Key"});
  EXPECT_EQ(*index.Find("Key"), (ClientRecord{"id", "Full", "Unknown", {"AT"}}));
}

TEST_F(ClientStore, UpdateClientGuidEntryResults) {
  Client("has", ClientText("has", "Has", guid1));
  Client("noid", "[client]\r\nfullname = No Id\r\n");
  Client("jdoe", ClientText("jdoe", "Jane Doe"));
  Dir("nofile");
  const std::string has_before = Read("has/CLIENT");

  // By code name, 1 means that there is no client file, 2 that the file has no client.clientid,
  // and 0 that the client has a GUID, whether it was there already or has just been added.
  EXPECT_EQ(UpdateClientGUIDEntry("missing", edict), 1);
  EXPECT_EQ(UpdateClientGUIDEntry("nofile", edict), 1);
  EXPECT_EQ(UpdateClientGUIDEntry("noid", edict), 2);
  EXPECT_EQ(Read("noid/CLIENT"), "[client]\r\nfullname = No Id\r\n");
  EXPECT_EQ(UpdateClientGUIDEntry("has", edict), 0);
  EXPECT_EQ(Read("has/CLIENT"), has_before);
  // This has to be checked before the next call, since giving jdoe its GUID is the first step here
  // that writes an index.
  EXPECT_FALSE(Exists("Clients.index"));  // nothing rebuilt for these

  // The name differs in letter case from the directory, which is still found, as on a DOS drive.
  EXPECT_EQ(UpdateClientGUIDEntry("JDOE", edict), 0);
  std::optional<std::string> guid = ini::LoadConfig("C:\\Data\\jdoe\\CLIENT.").Get("client.xguid");
  ASSERT_TRUE(guid);
  EXPECT_TRUE(IsCompressedGuid(*guid));
  EXPECT_EQ(IndexFile().Find("jdoe")->guid, *guid);  // the index was rebuilt

  EXPECT_THROW(UpdateClientGUIDEntry("..", edict), Error);
  EXPECT_THROW(UpdateClientGUIDEntry("..\\Data\\jdoe", edict), Error);
  EXPECT_EQ(_updateGUIDentry("C:\\Data\\noid\\CLIENT.", edict), 2);
  // The form that takes a path does not tell a missing file from one without an id: it returns 2
  // for both, where the form that takes a code name returns 1 for the missing file.
  EXPECT_EQ(_updateGUIDentry("C:\\Data\\missing\\CLIENT.", edict), 2);
}

TEST_F(ClientStore, WriteClientFileRemovesPcodeAndWritesTheDictionaryAlone) {
  const std::string old_text = ClientText("jdoe", "Jane Doe", guid1);
  Client("jdoe", old_text);
  // The doubled backslash still names the client's own file. The write has to see that source and
  // target are the same in spite of the spelling, or it would merge and keep the old comment.
  ConfigDict client = ini::LoadConfig("C:\\Data\\\\jdoe\\CLIENT.");  // the chooser's path form
  client.Set("pcode", "AT");
  client.Set("client.fullname", "Jane Q. Doe");
  EXPECT_EQ(WriteClientFile(client, edict), 0);
  // The key is taken out of the caller's dictionary itself, not only left out of the file, so a
  // caller that still needs it must save it before the write.
  EXPECT_FALSE(client.Contains("pcode"));
  const std::string written = Read("jdoe/CLIENT");
  EXPECT_EQ(written, WrittenAlone(client));
  EXPECT_EQ(written.find("pcode"), std::string::npos);
  EXPECT_EQ(written.find("; written by"), std::string::npos);
  EXPECT_EQ(ini::LoadConfig("C:\\Data\\jdoe\\CLIENT.").Get("client.fullname"), "Jane Q. Doe");
  EXPECT_FALSE(Exists("jdoe/CLIENT$$"));
}

TEST_F(ClientStore, WriteClientFileToAnOverrideMergesTheNamedFile) {
  Client("jdoe", ClientText("jdoe", "Jane Doe", guid1));
  ConfigDict client = ini::LoadConfig("C:\\Data\\jdoe\\CLIENT.");
  client.Set("client.fullname", "Copy");
  Dir("copy");
  // The dictionary remembers the file it was loaded from. As the target is a different file, that
  // source is merged in: its comment and the spelling "FullName" carry over, with the value taken
  // from the dictionary. There is no CLIENT in copy beforehand, so both can only come from jdoe's
  // file.
  EXPECT_EQ(WriteClientFile(client, edict, std::string("C:\\Data\\copy\\CLIENT.")), 0);
  const std::string copy = Read("copy/CLIENT");
  EXPECT_NE(copy.find("; written by the intake program"), std::string::npos);  // merged
  EXPECT_NE(copy.find("FullName=Copy"), std::string::npos);
  EXPECT_EQ(Read("jdoe/CLIENT"), ClientText("jdoe", "Jane Doe", guid1));
}

TEST_F(ClientStore, WriteClientFileRefusesCodeNamesOutsideTheDataDirectory) {
  for (const char* code : {"..", "..\\escape", "C:\\escape", "a/b"}) {
    SCOPED_TRACE(code);
    ConfigDict client;
    client.Set("client.clientid", code);
    EXPECT_THROW(WriteClientFile(client, edict), Error);
  }
  // Without client.clientid there is no directory to write to, so the call throws and does not
  // choose a default.
  ConfigDict no_id;
  no_id.Set("client.fullname", "x");
  EXPECT_THROW(WriteClientFile(no_id, edict), Error);
  // These are the places that the names would have reached: "..\escape" taken from C:\Data leads
  // to C:\escape, and ".." leads to a CLIENT file directly in the root of the drive.
  EXPECT_FALSE(fs::exists(drives.c() / "escape"));
  EXPECT_FALSE(fs::exists(drives.c() / "CLIENT"));
}

// A busy window factory that records what the store asks of it.
struct BusyLog {
  std::vector<std::string> events;
  BusyFactory Factory() {
    // The lambda and the windows it makes refer to this log, so the log must outlive them. The
    // "open" entry records whether an abort function was given and which size was asked for; the
    // abort function itself is never called.
    return [this](const std::string& text, std::function<void()> abort, bool small) {
      events.push_back("open " + text + (abort ? " abort" : "") + (small ? " small" : " large"));
      struct Window : BusyWindow {
        explicit Window(BusyLog& into) : log(into) {}
        // Logged apart from "destroy", so that the events show both that the store closed the
        // window and that it then released the object.
        ~Window() override { log.events.push_back("gone"); }
        void newmessage(const std::string& t) override { log.events.push_back("message " + t); }
        void newstatus(const std::string& t) override { log.events.push_back("status " + t); }
        void update() override {}
        void destroy() override { log.events.push_back("destroy"); }
        BusyLog& log;
      };
      return std::unique_ptr<BusyWindow>(new Window(*this));
    };
  }
};

TEST_F(ClientStore, ScansShowTheBusyWindowOnlyWithARoot) {
  Client("jdoe", ClientText("jdoe", "Jane Doe"));  // back-filled: its rebuild has no window
  BusyLog log;
  makeCDlist(log.Factory(), edict);
  // One window gives three events. The back-fill of jdoe scans again for its rebuild, and a window
  // for that scan would add further events to the list.
  EXPECT_EQ(log.events, (std::vector<std::string>{"open Busy examining client files... large",
                                                  "destroy", "gone"}));
  log.events.clear();
  NewClientIndexNeeded(log.Factory(), edict, true);
  _loadCdict(log.Factory(), edict);  // the file exists: no scan
  // All three come from the forced rebuild; the load finds the index just written and opens no
  // window.
  EXPECT_EQ(log.events.size(), 3u);
  log.events.clear();
  // With false the index is only deleted and nothing is scanned, so the factory is not called at
  // all.
  NewClientIndexNeeded(log.Factory(), edict, false);
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace velmora::clients
