// The tool's start and cycle in this process, on the demo installation:
// the chooser, the grid and the messages answered as a person would.
#include "tool/gui/tool_main.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/forwarding_file_system.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tool/demo.h"

namespace velmora::tool {
namespace {

using tk::testing::DoubleClickLine;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;
using tk::testing::PressButton;

// Forwards to the real file system, except that renaming onto `target`
// fails (the last step of a rewrite).
class RenameFailingFs : public testing::ForwardingFileSystem {
 public:
  explicit RenameFailingFs(std::string target_suffix) : suffix_(std::move(target_suffix)) {}
  void Rename(const std::string& from, const std::string& to) override {
    if (to.ends_with(suffix_) && from.ends_with("$$"))
      throw platform::FileError(to, EACCES, "cannot rename " + from + " to " + to);
    ForwardingFileSystem::Rename(from, to);
  }

 private:
  std::string suffix_;
};

class ToolMainTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tcl().SetRootSize(kMaxW, kMaxH);
  }
  void MakeDemo() { MakeDemoInstallation("C:\\Velmora"); }
  std::string Title(const std::string& window) { return tcl().Call({"wm", "title", window}); }
  std::string MessageText(const std::string& window) {
    std::string text;
    for (const std::string& label : FindWidgets(window, "Label"))
      text += tcl().Call({label, "cget", "-text"});
    return text;
  }
  // In the chooser `window`, double-clicks the line that starts with `start`.
  void ChooseLine(const std::string& window, const std::string& start) {
    std::vector<std::string> lists = FindWidgets(window, "Listbox");
    ASSERT_EQ(lists.size(), 1u);
    std::vector<std::string> lines = tcl().CallList({lists[0], "get", 0, "end"});
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with(start)) {
        DoubleClickLine(lists[0], static_cast<int>(i));
        return;
      }
    }
    ADD_FAILURE() << "no line starting with \"" << start << "\"";
    PressButton(window, "Cancel");
  }
  void CancelChooser() {
    OnNextModal([&](const std::string& w) {
      EXPECT_EQ(Title(w), "Select client");
      PressButton(w, "Cancel");
    });
  }

  velmora::testing::TempDrives drives;
};

TEST_F(ToolMainTest, WithoutASchemaOneMessageNamesTheFileAndTheStartFails) {
  for (bool garbage : {false, true}) {
    SCOPED_TRACE(garbage ? "schema that does not decode" : "no schema");
    if (garbage) drives.Write("Velmora/BIN/SETTINGS/prefdict.pkl", "this is no pickle");
    std::string text;
    OnNextModal([&](const std::string& w) {
      text = MessageText(w);
      PressButton(w, "OK");
    });
    EXPECT_EQ(main(".", "C:\\Velmora"), 1);
    EXPECT_NE(text.find("C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl"), std::string::npos) << text;
    EXPECT_EQ(tk::testing::PendingModalHandlers(), 0u);
  }
}

TEST_F(ToolMainTest, InvalidDatapathsAreReportedOnceThenTheChooserOpens) {
  MakeDemo();
  std::string paths = drives.Read("Velmora/Preferences/Settings/paths.nin");
  for (const char* key : {"PrintDir = ", "ResultsDir = "}) {
    size_t at = paths.find(key);
    ASSERT_NE(at, std::string::npos);
    paths.insert(at + std::string(key).size(), "Q:\\missing\\");
  }
  drives.Write("Velmora/Preferences/Settings/paths.nin", paths);
  int messages = 0;
  OnNextModal([&](const std::string& w) {
    ++messages;
    EXPECT_EQ(MessageText(w), "Error: Some user datapaths invalid and set to local directories");
    EXPECT_NE(tk::testing::FindButton(w, "OK"), "");
    tk::testing::CloseWindow(w);  // the close control dismisses it too
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_EQ(messages, 1);
}

TEST_F(ToolMainTest, ListsTheGridCannotShowAreReportedAndTheChooserOpensAgain) {
  MakeDemo();
  const std::string file = "Velmora/CLIENTS/rsingh/EXP/lastset.7";
  std::string before = drives.Read(file);
  ASSERT_FALSE(before.empty());
  std::string text;
  OnNextModal([&](const std::string& w) { ChooseLine(w, "EXP  rsingh "); });
  OnNextModal([&](const std::string& w) {
    text = MessageText(w);
    PressButton(w, "OK");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_NE(text.find("rsingh\\EXP\\lastset.7: settings.scale: the list has 6 items"),
            std::string::npos)
      << text;
  EXPECT_EQ(drives.Read(file), before);
}

TEST_F(ToolMainTest, AFailedWriteBackIsReportedNamingTheFile) {
  MakeDemo();
  const std::string file = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  std::string before = drives.Read(file);
  RenameFailingFs failing("lastset.14ab");
  platform::ScopedFileSystem use(failing);
  std::string text;
  OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  abrown "); });
  OnNextModal([&](const std::string& w) {
    EXPECT_TRUE(Title(w).ends_with("\\SMR\\lastset.14ab")) << Title(w);
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    text = MessageText(w);
    PressButton(w, "OK");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_NE(text.find("could not be saved to C:\\Velmora\\CLIENTS\\"), std::string::npos) << text;
  EXPECT_NE(text.find("lastset.14ab"), std::string::npos) << text;
  // The file keeps its content; the new one waits in the "$$" file.
  EXPECT_EQ(drives.Read(file), before);
  EXPECT_NE(drives.Read(file + "$$").find("threshold=2.0|4.25|6.5|8.75"), std::string::npos);
}

TEST_F(ToolMainTest, AnUnreadableLayoutEndsTheProgramQuietly) {
  struct Case {
    const char* name;
    std::string lastlayout;
  };
  const Case cases[] = {
      {"no layout option", "[layout]\r\nname = x\r\n"},
      {"no lastset file for the layout", "[layout]\r\nlayout = 99\r\n"},
      {"a layout name that leaves the directory", "[layout]\r\nlayout = x\\..\\..\\jdoe\\SMR\\x\r\n"},
      {"not INI text", "layout = 5\r\n"},
  };
  MakeDemo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drives.Write("Velmora/CLIENTS/abrown/SMR/lastlayout.ini", c.lastlayout);
    OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  abrown "); });
    EXPECT_EQ(main(".", "C:\\Velmora"), 0);
    EXPECT_EQ(tk::testing::PendingModalHandlers(), 0u);
  }
}

TEST_F(ToolMainTest, ProtocolDirectoryIsTheClientDirectoryAndTheClass) {
  MakeDemo();
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Velmora\\CLIENTS"));
  OnNextModal([&](const std::string& w) { ChooseLine(w, "AT   malvarez "); });
  std::optional<std::string> pdir = _get_client(".", edict);
  ASSERT_TRUE(pdir.has_value());
  EXPECT_TRUE(pdir->ends_with("malvarez\\AT")) << *pdir;
  EXPECT_TRUE(platform::Fs().IsDirectory(*pdir));
  CancelChooser();
  EXPECT_EQ(_get_client(".", edict), std::nullopt);
}

// Screenshots of the grid (four and eight traces) and of the chooser on the
// demo installation, for a person to look at.
TEST_F(ToolMainTest, Screenshots) {
  MakeDemo();
  std::vector<std::string> shots;
  OnNextModal([&](const std::string& w) {
    shots.push_back(tk::testing::SaveScreenshot(w, "chooser-demo"));
    ChooseLine(w, "SMR  abrown ");
  });
  OnNextModal([&](const std::string& w) {
    EXPECT_EQ(FindWidgets(w, "Entry").size(), 16u);
    shots.push_back(tk::testing::SaveScreenshot(w, "grid-4-traces"));
    PressButton(w, "Cancel");
  });
  OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  pnowak "); });
  OnNextModal([&](const std::string& w) {
    EXPECT_EQ(FindWidgets(w, "Entry").size(), 32u);
    shots.push_back(tk::testing::SaveScreenshot(w, "grid-8-traces"));
    PressButton(w, "Cancel");
  });
  OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  tkowalski "); });
  OnNextModal([&](const std::string& w) {
    shots.push_back(tk::testing::SaveScreenshot(w, "grid-pink-scale"));
    PressButton(w, "Cancel");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_EQ(shots.size(), 4u);
}

}  // namespace
}  // namespace velmora::tool
