#include "apps/data/demo.h"

#include <gtest/gtest.h>

#include "clients/archive_clients.h"
#include "clients/store.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/dos_attributes.h"
#include "platform/file_system.h"
#include "prefs/schema.h"
#include "support/temp_drives.h"
#include "tool/environment.h"
#include "tool/setting_lists.h"
#include "tool/stages.h"

namespace velmora::data {
namespace {

using tool::ListError;
using tool::ReadSettingLists;
using tool::ReadSomeEnvSettings;
using tool::StageFormat;

TEST(DemoTest, RefusesADirectoryThatIsNotEmpty) {
  velmora::testing::TempDrives drives;
  drives.Write("Velmora/keep.txt", "mine");
  EXPECT_THROW(MakeDemoInstallation("C:\\Velmora"), DemoError);
  EXPECT_EQ(drives.Read("Velmora/keep.txt"), "mine");
  EXPECT_FALSE(std::filesystem::exists(drives.c() / "Velmora" / "CLIENTS"));
}

TEST(DemoTest, AnInstallationTheToolCanWorkOn) {
  velmora::testing::TempDrives drives;
  DemoSummary summary = MakeDemoInstallation("C:\\Velmora");
  EXPECT_EQ(summary.clients, 12);
  EXPECT_EQ(summary.archives, 2);

  // The schema: protocol 2, with the five pages.
  std::string schema_bytes = drives.Read("Velmora/BIN/SETTINGS/prefdict.pkl");
  ASSERT_GE(schema_bytes.size(), 2u);
  EXPECT_EQ(schema_bytes.substr(0, 2), std::string("\x80\x02", 2));
  std::vector<std::string> files;
  for (const prefs::PageDescription& page :
       prefs::SchemaPages(pickle::Decode(schema_bytes), "prefdict.pkl"))
    files.push_back(page.file_name);
  EXPECT_EQ(files, (std::vector<std::string>{"paths.nin", "privacy.nin", "display.nin", "devs.nin",
                                            "station.nin"}));

  // The environment: no invalid path, masking by first name, settings merged.
  std::vector<std::string> messages;
  clients::Edict edict = ReadSomeEnvSettings(
      "C:\\Velmora", {.show_message = [&](const std::string& t) { messages.push_back(t); }});
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(clients::EdictText(edict, "DATAPATH"), "C:\\Velmora\\CLIENTS");
  const Value* settings = edict.DictGet(Value::Text("SETTINGS"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(*settings->DictGet(Value::Text("HipSelect")), Value::Text("First"));
  EXPECT_NE(settings->DictGet(Value::Text("Site_name")), nullptr);

  // Every protocol directory: a layout, its lastset file with four to eight
  // traces (one file is short of a scale on purpose), a stages file.
  clients::ClientIndex live = clients::makeCDlist({}, edict);
  EXPECT_EQ(live.size(), 12u);
  EXPECT_EQ(clients::ShamClientList({}, edict).size(), 1u);
  int directories = 0, short_lists = 0, with_format = 0;
  for (const clients::ClientIndex::Entry& e : live) {
    for (std::string_view pclass : e.plist()) {
      std::string pdir = "C:\\Velmora\\CLIENTS\\" + std::string(e.id()) + "\\" + std::string(pclass);
      std::string layout = *ini::LoadConfig(pdir + "\\lastlayout.ini").Get("layout.layout");
      ConfigDict ls = ini::LoadConfig(pdir + "\\lastset." + layout);
      if (!StageFormat(pdir + "\\stages." + layout).empty()) ++with_format;
      ++directories;
      try {
        size_t n = ReadSettingLists(ls).columns();
        EXPECT_GE(n, 4u);
        EXPECT_LE(n, 8u);
      } catch (const ListError& error) {
        ++short_lists;
        EXPECT_EQ(error.key(), "settings.scale");
      }
    }
  }
  EXPECT_EQ(directories, summary.protocol_directories);
  EXPECT_EQ(short_lists, 1);
  EXPECT_GT(with_format, 0);
  EXPECT_LT(with_format, directories);  // some stages files have no "fmt=S," line
  EXPECT_NE(platform::ReadDosAttributes("C:\\Velmora\\CLIENTS\\demo-sham") &
                platform::kAttributeHidden,
            0u);
  // Two archives and nothing beside them, each holding its client file.
  std::vector<std::string> archives;
  for (const platform::DirEntry& e : platform::Fs().ListDirectory("C:\\Velmora\\ARCHIVES"))
    archives.push_back(e.name);
  EXPECT_EQ(archives, (std::vector<std::string>{"dokafor.zip", "gmoreau.zip"}));
  for (std::string code : {"gmoreau", "dokafor"}) {
    SCOPED_TRACE(code);
    std::optional<std::string> text =
        clients::ReadArchivedClientText("C:\\Velmora\\ARCHIVES\\" + code + ".zip");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(ini::LoadConfigString(*text).Get("client.clientid"), code);
    EXPECT_NE(text->find("\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmora::data
