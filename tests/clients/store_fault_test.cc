// Fault loops: every file system call of a client-file write, a GUID
// back-fill and an index rebuild made to fail in turn (once and from then on
// with EIO, ENOSPC and EACCES, as a short write, or as a crash). Whatever
// happens, each file holds its old or its new content, never a mixture, an
// empty file or nothing; and the next write without faults leaves no "$$"
// or "WORK" file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "clients/error.h"
#include "clients/guid.h"
#include "clients/store.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "index_print.h"
#include "support/fault_loop.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;

const std::string kGuid = *xconvert("{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}");

std::string ClientText(const std::string& id, const std::string& full, bool with_guid) {
  return "; kept only by a merge\r\n[Client]\r\nClientID = " + id + "\r\nFullName = " + full +
         "\r\n" + (with_guid ? "xguid = " + kGuid + "\r\n" : std::string()) +
         "[Info]\r\nOriginDate = yyyymmdd\r\n";
}

std::string WrittenAlone(ConfigDict dict) {
  platform::StringFile out;
  dict.Erase(ini::kFilenameKey);
  ini::WriteConfigFD(out, dict);
  return out.text;
}

class StoreFaults : public ::testing::Test {
 protected:
  Edict MakeEdict() {
    Edict made = Value::NewDict();
    made.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
    return made;
  }
  fs::path Data() const { return drives.c() / "Data"; }
  void Write(const std::string& relative, const std::string& bytes) {
    drives.Write("Data/" + relative, bytes);
  }
  std::string Read(const std::string& relative) const { return drives.Read("Data/" + relative); }
  bool Exists(const std::string& relative) const { return fs::exists(Data() / relative); }

  // The files under the data directory, for the look for stale siblings.
  std::vector<std::string> Files() const { return testing::FilesUnder(Data()); }
  void Reset() {
    fs::remove_all(Data());
    fs::create_directories(Data());
  }

  testing::TempDrives drives;
  Edict edict = MakeEdict();
};

TEST_F(StoreFaults, ClientFileWriteLeavesOldOrNewContent) {
  const std::string old_text = ClientText("jdoe", "Jane Doe", true);
  ConfigDict client;
  std::string new_text;
  int tried = testing::RunFaultLoop(
      "client file write",
      {.setup =
           [&] {
             Reset();
             Write("jdoe/CLIENT", old_text);
             client = ini::LoadConfig("C:\\Data\\jdoe\\CLIENT.");
             client.Set("client.fullname", "Jane Q. Doe");
             client.Set("pcode", "SMR");
             new_text = WrittenAlone(client);
           },
       .op = [&] { return WriteClientFile(client, edict) == 0; },
       .check =
           [&](const testing::FaultRun& run) {
             std::string now = Read("jdoe/CLIENT");
             if (run.reported_success) EXPECT_EQ(now, new_text);
             else EXPECT_TRUE(now == old_text || now == new_text) << now;
           },
       .recover =
           [&] {
             EXPECT_EQ(WriteClientFile(client, edict), 0);
             EXPECT_EQ(Read("jdoe/CLIENT"), new_text);
             EXPECT_EQ(Files(), std::vector<std::string>{"jdoe/CLIENT"});
           }});
  EXPECT_GT(tried, 30);  // every operation of the rewrite, each fault kind
}

TEST_F(StoreFaults, GuidBackFillLeavesOldOrCompleteFiles) {
  const std::string old_text = ClientText("jdoe", "Jane Doe", false);
  const std::string other = ClientText("other", "Other", true);
  const std::vector<std::string> all_files = {"Clients.index", "jdoe/CLIENT", "other/CLIENT"};
  int result = -1;
  int tried = testing::RunFaultLoop(
      "GUID back-fill",
      {.setup =
           [&] {
             Reset();
             Write("jdoe/CLIENT", old_text);
             Write("other/CLIENT", other);
             Write("Clients.index", "stale index bytes");
             result = -1;
           },
       .op =
           [&] {
             result = _updateGUIDentry("C:\\Data\\jdoe\\CLIENT.", edict);
             return result == 0;
           },
       .check =
           [&](const testing::FaultRun& run) {
             std::string now = Read("jdoe/CLIENT");
             std::optional<std::string> guid;
             if (now != old_text) {
               ConfigDict expected = ini::LoadConfigString(old_text);
               guid = ini::LoadConfigString(now).Get("client.xguid");
               ASSERT_TRUE(guid) << now;
               expected.Set("client.xguid", *guid);
               EXPECT_EQ(now, WrittenAlone(expected));
               EXPECT_EQ(convertx(*guid).size(), 38u);
             } else {
               // A file the back-fill could not read counts as one without
               // client.clientid (2); nothing claims a GUID was added.
               EXPECT_FALSE(run.reported_success);
             }
             EXPECT_EQ(Read("other/CLIENT"), other);
             // The index is rebuilt only after the client file, and only from a
             // scan that read every client directory it could see; a fault that
             // a query hides (IsDirectory answers no) leaves a client out as a
             // missing directory would. What the index holds is right.
             std::string index = Read("Clients.index");
             if (index != "stale index bytes") {
               ClientIndex decoded = IndexFromValue(pickle::Decode(index));
               ASSERT_TRUE(guid);
               if (std::optional<ClientRecord> r = decoded.Find("jdoe")) {
                 EXPECT_EQ(r->guid, *guid);
               }
               if (std::optional<ClientRecord> r = decoded.Find("other")) {
                 EXPECT_EQ(r->guid, kGuid);
               }
               EXPECT_LE(decoded.size(), 2u);
             } else if (run.reported_success) {
               ADD_FAILURE() << "success reported with the old index";
             }
           },
       .recover =
           [&] {
             // The back-fill again (a no-op when the GUID made it), then the
             // index rebuild it ends with: every file whole, nothing stale.
             EXPECT_EQ(_updateGUIDentry("C:\\Data\\jdoe\\CLIENT.", edict), 0);
             NewClientIndexNeeded({}, edict, true);
             ClientIndex decoded = IndexFromValue(pickle::Decode(Read("Clients.index")));
             ASSERT_EQ(decoded.size(), 2u);
             EXPECT_EQ(decoded.Find("jdoe")->guid,
                       *ini::LoadConfigString(Read("jdoe/CLIENT")).Get("client.xguid"));
             EXPECT_EQ(Files(), all_files);
           }});
  EXPECT_GT(tried, 100);
}

TEST_F(StoreFaults, IndexRebuildOfAnUndecodableIndexLeavesOldOrNewIndex) {
  ClientIndex expected;
  expected.Set("a1", {"a1", "Ann", kGuid, {"SMR"}});
  expected.Set("b2", {"b2", "Bo", kGuid, {}});
  const std::string garbage = "\x80\x02garbage";
  const auto setup = [&] {
    Reset();
    TakeUnreadableClientDirs();
    Write("a1/CLIENT", ClientText("a1", "Ann", true));
    Write("a1/SMR/stages.1", "");
    Write("b2/CLIENT", ClientText("b2", "Bo", true));
    Write("Clients.index", garbage);
  };
  int tried = testing::RunFaultLoop(
      "index rebuild",
      {.setup = setup,
       .op =
           [&] {
             _loadCdict({}, edict);
             return true;
           },
       .check =
           [&](const testing::FaultRun& run) {
             // Old bytes, or the whole index: a fault in the scan leaves the
             // directory it hit unread, and then no index is written; the load
             // still returns what it read, and names the directory.
             std::string now = Read("Clients.index");
             const std::vector<std::string> unread = TakeUnreadableClientDirs();
             if (now == garbage) {
               if (run.reported_success) {
                 EXPECT_FALSE(unread.empty()) << "the old index kept unannounced";
               }
               return;
             }
             // A fault that a query hides (IsDirectory answers no) leaves a
             // client or a class out as a missing directory would; the records
             // are right.
             EXPECT_TRUE(unread.empty()) << unread.front();
             ClientIndex decoded = IndexFromValue(pickle::Decode(now));
             for (const ClientIndex::Entry& e : decoded) {
               std::optional<ClientRecord> want = expected.Find(e.code());
               ASSERT_TRUE(want) << e.code();
               const ClientRecord record = e.record();
               EXPECT_EQ(record.id, want->id);
               EXPECT_EQ(record.full, want->full);
               EXPECT_EQ(record.guid, want->guid);
               EXPECT_TRUE(record.plist.empty() || record.plist == want->plist);
             }
           },
       .recover =
           [&] {
             NewClientIndexNeeded({}, edict, true);
             EXPECT_EQ(IndexFromValue(pickle::Decode(Read("Clients.index"))), expected);
             EXPECT_EQ(Files(), (std::vector<std::string>{"Clients.index", "a1/CLIENT",
                                                          "a1/SMR/stages.1", "b2/CLIENT"}));
           }});
  // Without faults, the index is rebuilt whole.
  setup();
  EXPECT_EQ(_loadCdict({}, edict), expected);
  EXPECT_EQ(IndexFromValue(pickle::Decode(Read("Clients.index"))), expected);
  EXPECT_GT(tried, 50);
}

}  // namespace
}  // namespace velmora::clients
