/*
 * Reads the environment settings of an installation on a temporary C: drive and checks the
 * dictionary that comes back, the messages shown and the reason given when there are no settings.
 * A test writes a pickled schema first and reads afterwards, because the defaults in that schema
 * become the values under SETTINGS and can move the data directories. The fixture keeps the
 * messages and the reason as members, so they can be checked after the read. The last test needs
 * no schema: it checks how a stage format is taken from a file on disk.
 */
#include "tool/environment.h"

#include <gtest/gtest.h>

#include "clients/store.h"
#include "pickle/pickle.h"
#include "prefs/prefs_dict.h"
#include "support/temp_drives.h"
#include "tool/stages.h"

namespace velmora::tool {
namespace {

Value T(const std::string& s) { return Value::Text(s); }

// A schema of one page "paths.nin" whose string preferences default to
// `defaults` (name -> value), in the schema directory of C:\Velmora.
std::string PathsSchema(const std::vector<std::pair<std::string, std::string>>& defaults) {
  // The page names its preferences twice: this list fixes their order, and the dictionary gives
  // for each a type, a default and a third item, here the name again. One loop fills both, so they
  // cannot disagree.
  Value order = Value::List({});
  Value allowed = Value::NewDict();
  for (const auto& [name, value] : defaults) {
    order.MutableItems().push_back(T(name));
    allowed.DictSet(T(name), Value::Tuple({T("string"), T(value), T(name)}));
  }
  Value schema = Value::NewDict();
  schema.DictSet(T("01Paths"), Value::Tuple({T("paths.nin"), T("Paths"), order,
                                             Value::NewDict(), allowed}));
  return pickle::EncodeProtocol2(schema);
}

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs::IgnoreErrors(0);
    // The read puts the page file paths.nin here, filled with the schema's defaults.
    std::filesystem::create_directories(drives.c() / "Velmora" / "Preferences" / "Settings");
  }
  void Schema(const std::vector<std::pair<std::string, std::string>>& defaults) {
    drives.Write("Velmora/BIN/SETTINGS/prefdict.pkl", PathsSchema(defaults));
  }
  clients::Edict Read() {
    // Messages pile up over the reads of one test, and the reason is handed over by address, so a
    // test that reads twice clears it in between.
    return ReadSomeEnvSettings("C:\\Velmora", {.show_message = [this](const std::string& text) {
                                                 messages.push_back(text);
                                               },
                                               .why_no_settings = &why});
  }
  std::string Text(const clients::Edict& edict, const char* key) {
    return clients::EdictText(edict, key).value_or("<none>");
  }

  velmora::testing::TempDrives drives;
  std::vector<std::string> messages;
  std::string why;
};

TEST_F(EnvironmentTest, DefaultsUnderTheInstallationDirectory) {
  Schema({{"HipSelect", "All"}});
  clients::Edict edict = Read();
  // HipSelect names no directory, so these paths follow from the installation argument alone;
  // IDPATH is the one that does not lie under it.
  EXPECT_EQ(Text(edict, "PROGRAMPATH"), "C:\\Velmora");
  EXPECT_EQ(Text(edict, "DATAPATH"), "C:\\Velmora\\CLIENTS");
  EXPECT_EQ(Text(edict, "RAWPATH"), "C:\\Velmora\\CLIENTS");
  EXPECT_EQ(Text(edict, "ARCHIVES"), "C:\\Velmora\\ARCHIVES");
  EXPECT_EQ(Text(edict, "EXPORTPATH"), "C:\\Velmora\\Export");
  EXPECT_EQ(Text(edict, "PRINTPATH"), "C:\\Velmora\\Print");
  EXPECT_EQ(Text(edict, "RESULTSPATH"), "C:\\Velmora\\Results");
  EXPECT_EQ(Text(edict, "IDPATH"), "A:\\");
  EXPECT_EQ(*edict.DictGet(T("FIXFONT")), Value::Tuple({T("Lucida Console"), Value::Int(11)}));
  const Value* settings = edict.DictGet(T("SETTINGS"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(*settings->DictGet(T("HipSelect")), T("All"));
  EXPECT_TRUE(messages.empty());
  // The page file was made with its default.
  EXPECT_NE(drives.Read("Velmora/Preferences/Settings/paths.nin").find("HipSelect = All"),
            std::string::npos);
}

TEST_F(EnvironmentTest, SettingsMoveDirectoriesDroppingOneTrailingBackslash) {
  // The targets must exist before the read, since a setting that names a missing directory gives
  // way to the default.
  std::filesystem::create_directories(drives.c() / "Data" / "Clients");
  std::filesystem::create_directories(drives.c() / "Out");
  Schema({{"Client info", "C:\\Data\\Clients\\"},
          {"Client raw data", "C:\\Data\\Clients"},
          {"Client archives", "C:\\"},
          {"ExportDir", "C:\\Out\\"}});
  clients::Edict edict = Read();
  EXPECT_EQ(Text(edict, "DATAPATH"), "C:\\Data\\Clients");
  EXPECT_EQ(Text(edict, "RAWPATH"), "C:\\Data\\Clients");
  EXPECT_EQ(Text(edict, "ARCHIVES"), "C:");  // a drive root keeps the letter and colon
  EXPECT_EQ(Text(edict, "EXPORTPATH"), "C:\\Out");
  EXPECT_EQ(Text(edict, "PRINTPATH"), "C:\\Velmora\\Print");
  EXPECT_TRUE(messages.empty());
}

TEST_F(EnvironmentTest, InvalidDirectoriesKeepTheirDefaultsWithOneMessage) {
  std::filesystem::create_directories(drives.c() / "Data");
  drives.Write("Velmora/afile", "x");
  Schema({{"Client info", "C:\\Data\\"},
          {"PrintDir", "C:\\Nowhere"},
          {"ResultsDir", "C:\\Velmora\\afile"},  // a file, not a directory
          {"ExportDir", ""}});
  clients::Edict edict = Read();
  EXPECT_EQ(Text(edict, "DATAPATH"), "C:\\Data");
  EXPECT_EQ(Text(edict, "PRINTPATH"), "C:\\Velmora\\Print");
  EXPECT_EQ(Text(edict, "RESULTSPATH"), "C:\\Velmora\\Results");
  EXPECT_EQ(Text(edict, "EXPORTPATH"), "C:\\Velmora\\Export");
  // C:\Nowhere is missing and afile is no directory, yet one message stands for both.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error: Some user datapaths invalid and set to local directories");
}

TEST_F(EnvironmentTest, ConfigSchemaEntriesAreMergedOverTheSettings) {
  Schema({{"HipSelect", "All"}, {"HipTitle", "All"}});
  // The site schema holds HipSelect alone. Its None must replace All, while HipTitle keeps the
  // value from prefdict.pkl, which would be lost if the whole dictionary were swapped.
  Value page = Value::NewDict();
  page.DictSet(T("HipSelect"), Value::Tuple({T("string"), T("None"), T("site mode")}));
  Value schema = Value::NewDict();
  schema.DictSet(T("01Site"), Value::Tuple({T("site.nin"), T("Site"), Value::List({T("HipSelect")}),
                                            Value::NewDict(), page}));
  drives.Write("Velmora/BIN/SETTINGS/configdict.pkl", pickle::EncodeProtocol2(schema));
  clients::Edict edict = Read();
  const Value* settings = edict.DictGet(T("SETTINGS"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(*settings->DictGet(T("HipSelect")), T("None"));
  EXPECT_EQ(*settings->DictGet(T("HipTitle")), T("All"));
  // Its page file lies in the schema directory.
  EXPECT_FALSE(drives.Read("Velmora/BIN/SETTINGS/site.nin").empty());
}

TEST_F(EnvironmentTest, WithoutAUsableSchemaThereAreNoSettingsAndTheReasonIsKept) {
  for (bool garbage : {false, true}) {
    SCOPED_TRACE(garbage ? "undecodable" : "missing");
    // The first pass finds no schema file and the second finds bytes that do not decode, so the
    // order of the loop values matters.
    if (garbage) drives.Write("Velmora/BIN/SETTINGS/prefdict.pkl", "\x80\x02garbage");
    why.clear();
    clients::Edict edict = Read();
    EXPECT_EQ(edict.DictGet(T("SETTINGS")), nullptr);
    EXPECT_EQ(Text(edict, "DATAPATH"), "C:\\Velmora\\CLIENTS");
    EXPECT_FALSE(why.empty());
    std::string message = MissingSettingsMessage("C:\\Velmora", why);
    EXPECT_NE(message.find("C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl"), std::string::npos);
    EXPECT_NE(message.find(why), std::string::npos);
    // The reason travels through the why pointer and not as a message.
    EXPECT_TRUE(messages.empty());
  }
}

TEST(StageFormatFileTest, MissingOrUnreadableFilesGiveTheEmptyString) {
  velmora::testing::TempDrives drives;
  // Of "S, SSCC " the part after the comma counts, without the blanks around it; the line before
  // fmt= is passed over.
  drives.Write("p/stages.6i", "x\r\nfmt=S, SSCC \r\n");
  // A directory bearing a stage file's name must give the empty string too, as a missing file
  // does.
  std::filesystem::create_directories(drives.c() / "p" / "stages.dir");
  EXPECT_EQ(StageFormat("C:\\p\\stages.6i"), "SSCC");
  EXPECT_EQ(StageFormat("C:\\p\\STAGES.6I"), "SSCC");  // names match without regard to case
  EXPECT_EQ(StageFormat("C:\\p\\stages.5"), "");
  EXPECT_EQ(StageFormat("C:\\p\\stages.dir"), "");
}

}  // namespace
}  // namespace velmora::tool
