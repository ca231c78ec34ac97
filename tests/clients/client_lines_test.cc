/*
 * Checks the text lines that makeClist and MakeClientLines build from a data directory, with one
 * line per client or one per client and class. The fixture writes five clients to disk and
 * installs its dictionary, whose settings decide how names are shown. A plain call reads
 * Clients.index, building it by a scan when it is absent, while a pattern or sham selection scans
 * the folders instead. Changes on disk therefore stay unseen until the index is marked as needed
 * anew.
 */
#include "clients/client_lines.h"

#include <gtest/gtest.h>

#include "chooser_fixture.h"
#include "clients/error.h"
#include "platform/dos_attributes.h"
#include "platform/file_error.h"

namespace velmora::clients {
namespace {

using testing_support::ChooserData;
using testing_support::ClientText;

// Needs s.size() <= n: the subtraction is unsigned and would wrap to a huge count, making
// std::string throw.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

class ClientLines : public ::testing::Test, public ChooserData {
 protected:
  // The global dictionary is saved before a test replaces it. Clients are added out of order, and
  // the folder abd holds the id ABD, so sorting and the choice of shown name are both visible.
  void SetUp() override {
    saved_ = localedict();
    Client("jdoe", ClientText("jdoe", "John Quincy Doe", guid1), {"SMR", "AT"});
    Client("abe", ClientText("abe", "Abe E", guid1), {"EXP"});
    Client("abd", ClientText("ABD", "Abd D", guid1), {"AT"});
    Client("abc", ClientText("abc", "Abc  C", guid1), {"SMR", "EXP"});
    Client("none", ClientText("none", "No Classes", guid1));
  }
  void TearDown() override { SetEdict(saved_); }
  // Installs edict anew on each call, so that changes a test makes to it between calls take
  // effect.
  std::vector<std::string> Lines(int protoflag) {
    SetEdict(edict);
    return makeClist({}, protoflag);
  }

 private:
  Edict saved_;
};

// A case-sensitive sort would put ABD first; here it falls between abc and abe. Within a client
// SMR comes before EXP and AT, which is not alphabetical. The client without classes gives no
// line, leaving 2 + 1 + 1 + 2 = 6.
TEST_F(ClientLines, ProtocolModeGivesOneLinePerUsedClassSortedWithoutCase) {
  EXPECT_EQ(Lines(1), (std::vector<std::string>{
                          "SMR  " + Pad("abc", 32) + " Abc  C",
                          "EXP  " + Pad("abc", 32) + " Abc  C",
                          "AT   " + Pad("ABD", 32) + " Abd D",
                          "EXP  " + Pad("abe", 32) + " Abe E",
                          "SMR  " + Pad("jdoe", 32) + " John Quincy Doe",
                          "AT   " + Pad("jdoe", 32) + " John Quincy Doe",
                      }));
}

TEST_F(ClientLines, ClientModeListsEveryClientOnce) {
  EXPECT_EQ(Lines(0), (std::vector<std::string>{
                          Pad("abc", 32) + " Abc  C",
                          Pad("ABD", 32) + " Abd D",
                          Pad("abe", 32) + " Abe E",
                          Pad("jdoe", 32) + " John Quincy Doe",
                          Pad("none", 32) + " No Classes",
                      }));
}

TEST_F(ClientLines, EachLineKnowsItsClientAndClass) {
  SetEdict(edict);
  std::vector<ClientLine> lines = MakeClientLines({}, 1);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2].id, "ABD");
  EXPECT_EQ(lines[2].pcode, "AT");
  EXPECT_EQ(lines[5].id, "jdoe");
  EXPECT_EQ(lines[5].pcode, "AT");
  for (const ClientLine& line : MakeClientLines({}, 0)) EXPECT_EQ(line.pcode, "");
}

// Each masked word keeps its initial and its length, so Quincy becomes Q*****. "First name" spares
// the first word. Row 3 is jdoe, after abc, ABD and abe.
TEST_F(ClientLines, HipSelectMasksTheNames) {
  struct Case {
    const char* mode;
    std::string jdoe;
  } cases[] = {{"All", "John Quincy Doe"},
               {"First name", "John Q***** D**"},
               {"Masked", "J*** Q***** D**"},
               {"GUID", guid1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    EXPECT_EQ(Lines(0)[3], Pad("jdoe", 32) + " " + c.jdoe);
  }
  edict.MutableDict().Erase(Value::Text("SETTINGS"));
  EXPECT_EQ(Lines(0)[0], Pad("abc", 32) + " Abc  C");  // no settings: "All"
}

TEST_F(ClientLines, TheIndexFileIsBuiltOnceAndThenUsedAsItStands) {
  EXPECT_FALSE(std::filesystem::exists(DataDir() / "Clients.index"));
  EXPECT_EQ(Lines(0).size(), 5u);
  EXPECT_TRUE(std::filesystem::exists(DataDir() / "Clients.index"));
  Client("zed", ClientText("zed", "Zed", guid1));
  EXPECT_EQ(Lines(0).size(), 5u);  // not in the index yet
  // Makes the next call build the index again, which is when zed appears, sorted last.
  NewClientIndexNeeded({}, edict, false);
  EXPECT_EQ(Lines(0).back(), Pad("zed", 32) + " Zed");
}

TEST_F(ClientLines, LongCodeNamePushesTheNameAndClientsWithoutGuidGetOne) {
  // One character wider than the 32-column field, so no padding is left and the name starts after
  // a single space, at 5 + 33 + 1 = 39.
  const std::string long_code(33, 'q');
  Client(long_code, ClientText(long_code, "Long Code", std::nullopt), {"SMR"});
  SetMode("GUID");
  std::vector<std::string> lines = Lines(1);
  const std::string& last = lines.back();
  ASSERT_EQ(last.substr(0, 5 + 33), "SMR  " + long_code);
  std::string shown = last.substr(5 + 33 + 1);
  EXPECT_EQ(shown.size(), 26u);  // the back-filled GUID, not "Unknown"
  // The GUID shown must also have been written to the client's own file, or the list and the file
  // would disagree.
  EXPECT_NE(Read(long_code + "/CLIENT").find(shown), std::string::npos);
}

TEST_F(ClientLines, PatternAndShamSelectionScanInsteadOfTheIndex) {
  drives.Write("Other/x1/CLIENT", ClientText("x1", "Xavier One", guid1));
  drives.Write("Other/x1/AT/stages.2", "x");
  SetEdict(edict);
  std::vector<ClientLine> lines = MakeClientLines({}, 1, std::string("C:\\Other\\*"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "AT   " + Pad("x1", 32) + " Xavier One");
  EXPECT_FALSE(std::filesystem::exists(drives.c() / "Other" / "Clients.index"));
  // A path without a wildcard is refused, even though the folder exists.
  EXPECT_THROW(makeClist({}, 0, std::string("C:\\Other")), Error);

  // The hidden attribute is kept in user extended attributes, which some file systems lack; there
  // the sham checks are skipped.
  try {
    platform::WriteDosAttributes("C:\\Data\\none", platform::kAttributeHidden);
  } catch (const platform::FileError& e) {
    GTEST_SKIP() << "no user extended attributes here: " << e.what();
  }
  EXPECT_EQ(makeClist({}, 0, std::nullopt, 1),
            std::vector<std::string>{Pad("none", 32) + " No Classes"});
  EXPECT_TRUE(makeClist({}, 0, std::string("C:\\Other\\*"), 1).empty());
}

TEST_F(ClientLines, ABusyWindowShowsWhileAScanRuns) {
  struct Recorder : BusyWindow {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    // Logging from the destructor shows that the window is released by the end of the scan. The
    // log is held by pointer and must outlive the recorder.
    ~Recorder() override { log->push_back("closed"); }
    void newmessage(const std::string&) override {}
    void newstatus(const std::string&) override {}
    void update() override {}
    void destroy() override {}
  };
  std::vector<std::string> log;
  BusyFactory root = [&](const std::string& text, std::function<void()>, bool small) {
    log.push_back(text + (small ? " small" : " large"));
    return std::make_unique<Recorder>(&log);
  };
  SetEdict(edict);
  makeClist(root, 1);  // builds the missing index: a scan
  EXPECT_EQ(log, (std::vector<std::string>{"Busy examining client files... large", "closed"}));
  log.clear();
  makeClist(root, 1);  // reads the index: no scan, no window
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace velmora::clients
