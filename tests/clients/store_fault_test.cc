// Fault loops: every file system call of a client-file write, a GUID
// back-fill and an index rebuild made to fail (once, from then on, as a short
// write, or as a crash) in turn. Whatever happens, each file holds its old or
// its new content, never a mixture, an empty file or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "clients/error.h"
#include "clients/guid.h"
#include "clients/store.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "index_print.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;
using platform::FaultyFileSystem;

const std::string kGuid = *xconvert("{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}");

std::string ClientText(const std::string& id, const std::string& full, bool with_guid) {
  return "; kept only by a merge\r\n[Client]\r\nClientID = " + id + "\r\nFullName = " + full +
         "\r\n" + (with_guid ? "xguid = " + kGuid + "\r\n" : std::string()) +
         "[Info]\r\nOriginDate = yyyymmdd\r\n";
}

std::string WrittenAlone(ConfigDict dict) {
  struct Collect : platform::WritableFile {
    std::string text;
    void Write(std::string_view b) override { text.append(b); }
    void Sync() override {}
    void Close() override {}
  } out;
  dict.Erase(ini::kFilenameKey);
  ini::WriteConfigFD(out, dict);
  return out.text;
}

class StoreFaults : public ::testing::Test {
 protected:
  Edict MakeEdict() {
    Edict edict = Value::NewDict();
    edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
    return edict;
  }
  fs::path Data() const { return drives.c() / "Data"; }
  void Write(const std::string& relative, const std::string& bytes) {
    drives.Write("Data/" + relative, bytes);
  }
  std::string Read(const std::string& relative) const { return drives.Read("Data/" + relative); }
  bool Exists(const std::string& relative) const { return fs::exists(Data() / relative); }

  // Runs `op` with a fault armed at every call in turn, for every kind of
  // fault, after `setup` each time; `check` looks at the files afterwards.
  // Returns how many fault points struck.
  int Loop(const std::function<void()>& setup, const std::function<void()>& op,
           const std::function<void(FaultyFileSystem::Mode)>& check) {
    int tried = 0;
    for (auto mode : {FaultyFileSystem::Mode::kFailOnce, FaultyFileSystem::Mode::kFailFromOn,
                      FaultyFileSystem::Mode::kShortWrite, FaultyFileSystem::Mode::kCrash}) {
      for (int call = 1; call < 100000; ++call) {
        fs::remove_all(Data());
        fs::create_directories(Data());
        setup();
        FaultyFileSystem faulty(platform::RealFileSystem());
        bool hit = false;
        {
          platform::ScopedFileSystem use(faulty);
          faulty.Arm(call, mode, EIO);
          try {
            op();
          } catch (const platform::FileError&) {
          } catch (const platform::SimulatedCrash&) {
          }
          hit = faulty.fault_hit();
        }
        if (!hit) break;
        ++tried;
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", call " +
                     std::to_string(call));
        check(mode);
      }
    }
    return tried;
  }

  testing::TempDrives drives;
  Edict edict = MakeEdict();
};

TEST_F(StoreFaults, ClientFileWriteLeavesOldOrNewContent) {
  const std::string old_text = ClientText("jdoe", "Jane Doe", true);
  ConfigDict client;
  std::string new_text;
  int tried = Loop(
      [&] {
        Write("jdoe/CLIENT", old_text);
        client = ini::LoadConfig("C:\\Data\\jdoe\\CLIENT.");
        client.Set("client.fullname", "Jane Q. Doe");
        client.Set("pcode", "SMR");
        new_text = WrittenAlone(client);
      },
      [&] { WriteClientFile(client, edict); },
      [&](FaultyFileSystem::Mode mode) {
        std::string now = Read("jdoe/CLIENT");
        EXPECT_TRUE(now == old_text || now == new_text) << now;
        if (mode == FaultyFileSystem::Mode::kFailOnce || mode == FaultyFileSystem::Mode::kShortWrite) {
          EXPECT_FALSE(Exists("jdoe/CLIENT$$"));
        }
      });
  std::cout << "client file write: " << tried << " fault points tried\n";
  EXPECT_GT(tried, 10);
}

TEST_F(StoreFaults, GuidBackFillLeavesOldOrCompleteFiles) {
  const std::string old_text = ClientText("jdoe", "Jane Doe", false);
  const std::string other = ClientText("other", "Other", true);
  std::string old_index;
  int tried = Loop(
      [&] {
        Write("jdoe/CLIENT", old_text);
        Write("other/CLIENT", other);
        Write("Clients.index", "stale index bytes");
      },
      [&] { _updateGUIDentry("C:\\Data\\jdoe\\CLIENT.", edict); },
      [&](FaultyFileSystem::Mode) {
        std::string now = Read("jdoe/CLIENT");
        std::optional<std::string> guid;
        if (now != old_text) {
          ConfigDict expected = ini::LoadConfigString(old_text);
          guid = ini::LoadConfigString(now).Get("client.xguid");
          ASSERT_TRUE(guid) << now;
          expected.Set("client.xguid", *guid);
          EXPECT_EQ(now, WrittenAlone(expected));
          EXPECT_EQ(convertx(*guid).size(), 38u);
        }
        EXPECT_EQ(Read("other/CLIENT"), other);
        // The index is rebuilt only after the client file. A fault inside
        // the rebuild's scan leaves a client out, as an unreadable client
        // would be; what the index holds is right.
        std::string index = Read("Clients.index");
        if (index != "stale index bytes") {
          ClientIndex decoded = IndexFromValue(pickle::Decode(index));
          ASSERT_TRUE(guid);
          if (const ClientRecord* r = decoded.Find("jdoe")) {
            EXPECT_EQ(r->guid, *guid);
          }
          if (const ClientRecord* r = decoded.Find("other")) {
            EXPECT_EQ(r->guid, kGuid);
          }
          EXPECT_LE(decoded.size(), 2u);
        }
      });
  std::cout << "GUID back-fill: " << tried << " fault points tried\n";
  EXPECT_GT(tried, 10);
}

TEST_F(StoreFaults, IndexRebuildOfAnUndecodableIndexLeavesOldOrNewIndex) {
  ClientIndex expected;
  expected.Set("a1", {"a1", "Ann", kGuid, {"SMR"}});
  expected.Set("b2", {"b2", "Bo", kGuid, {}});
  const std::string garbage = "\x80\x02garbage";
  int tried = Loop(
      [&] {
        Write("a1/CLIENT", ClientText("a1", "Ann", true));
        Write("a1/SMR/stages.1", "");
        Write("b2/CLIENT", ClientText("b2", "Bo", true));
        Write("Clients.index", garbage);
      },
      [&] { _loadCdict({}, edict); },
      [&](FaultyFileSystem::Mode) {
        // Old bytes, or a whole index whose records are right (a fault in
        // the scan leaves a client or a class out, as an unreadable client
        // or class directory would be).
        std::string now = Read("Clients.index");
        if (now == garbage) return;
        ClientIndex decoded = IndexFromValue(pickle::Decode(now));
        for (const auto& [code, record] : decoded) {
          const ClientRecord* want = expected.Find(code);
          ASSERT_TRUE(want) << code;
          EXPECT_EQ(record.id, want->id);
          EXPECT_EQ(record.full, want->full);
          EXPECT_EQ(record.guid, want->guid);
          EXPECT_TRUE(record.plist.empty() || record.plist == want->plist);
        }
      });
  // Without faults, the index is rebuilt whole.
  fs::remove_all(Data());
  Write("a1/CLIENT", ClientText("a1", "Ann", true));
  Write("a1/SMR/stages.1", "");
  Write("b2/CLIENT", ClientText("b2", "Bo", true));
  Write("Clients.index", garbage);
  EXPECT_EQ(_loadCdict({}, edict), expected);
  EXPECT_EQ(IndexFromValue(pickle::Decode(Read("Clients.index"))), expected);
  std::cout << "index rebuild: " << tried << " fault points tried\n";
  EXPECT_GT(tried, 10);
}

}  // namespace
}  // namespace velmora::clients
