// The preference editor's window of velmora-prefs in this process: the
// schema problems it names, and the demo installation's tabs.
#include "apps/prefs/prefs_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prefeditor/pref_setup.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/interp.h"
#include "tk/widget.h"
#include "apps/data/demo.h"
#include "tool/gui/tool_main.h"

namespace velmora::apps {
namespace {

using data::MakeDemoInstallation;

using tk::testing::ClickButton;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::SaveScreenshot;

class PrefsWindowTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tcl().SetRootSize(tool::kMaxW, tool::kMaxH);
    top_ = tcl().NewPath(".", "prefs");
    tcl().Call({"toplevel", top_});
  }
  std::string MessageText(const std::string& window) {
    std::string text;
    for (const std::string& label : FindWidgets(window, "Label")) text += tcl().Call({label, "cget", "-text"});
    return text;
  }

  velmora::testing::TempDrives drives_;
  std::string top_;
};

TEST_F(PrefsWindowTest, SchemaThatCannotBeUsedIsNamedInOneMessageAndOnStderr) {
  struct Case {
    const char* name;
    PrefsSchemaChoice which;
    const char* garbage;  // written as the schema; null: no file
    int status;
    const char* file;
  };
  const Case cases[] = {
      {"no preference schema", PrefsSchemaChoice::kPreferences, nullptr, 4, "prefdict.pkl"},
      {"preference schema damaged", PrefsSchemaChoice::kPreferences, "no pickle", 5, "prefdict.pkl"},
      {"no site schema", PrefsSchemaChoice::kSite, nullptr, 4, "configdict.pkl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.garbage) drives_.Write(std::string("Velmora/BIN/SETTINGS/") + c.file, c.garbage);
    std::string text;
    OnNextModal([&](const std::string& w) {
      text = MessageText(w);
      PressButton(w, "OK");
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunPrefsEditor(top_, "C:\\Velmora", c.which), c.status);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string path = std::string("C:\\Velmora\\BIN\\SETTINGS\\") + c.file;
    EXPECT_EQ(text, SchemaProblemMessage(path, c.status));
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_EQ(err, "velmora-prefs: " + text + "\n");
    EXPECT_TRUE(FindWidgets(top_, "TNotebook").empty());
  }
}

// Every tab of the demo installation's preferences, for a person to look at;
// the Workstation tab holds one row of every kind.
TEST_F(PrefsWindowTest, DemoPreferencesShowEveryTab) {
  MakeDemoInstallation("C:\\Velmora");
  std::vector<std::string> tabs;
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "title", window}), "Velmora preferences - C:\\Velmora");
    const std::string nb = FindWidgets(window, "TNotebook").at(0);
    const size_t count = tcl().CallList({nb, "tabs"}).size();
    // Control-Tab goes round the tabs, each left one saved as it stands.
    for (size_t i = 0; i < count; ++i) {
      const std::string tab = tcl().Call({nb, "tab", "current", "-text"});
      tabs.push_back(tab);
      // The notice of the tab left last would stand over the page.
      for (const std::string& w : tcl().CallList({"winfo", "children", "."}))
        if (w.rfind(".stored", 0) == 0) tcl().Call({"destroy", w});
      SaveScreenshot(window, "prefs-demo-" + tab);
      tk::testing::FocusWindow(nb);
      tk::testing::PressKey(nb, "Control-Tab");
      tcl().Update();
    }
    EXPECT_EQ(tcl().Call({nb, "tab", "current", "-text"}), "Paths");
    ClickButton(window, "Close preferences window");
  });
  EXPECT_EQ(RunPrefsEditor(top_, "C:\\Velmora", PrefsSchemaChoice::kPreferences), prefeditor::kClosedWithButton);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Paths", "Privacy", "Display", "Devices", "Workstation"}));
  EXPECT_NE(drives_.Read("Velmora/Preferences/Settings/station.nin").find("Trigger_mask = 0x0F"), std::string::npos);
}

TEST_F(PrefsWindowTest, SiteSettingsAreTheConfigSchemaWithItsPagesBesideIt) {
  MakeDemoInstallation("C:\\Velmora");
  const std::string before = drives_.Read("Velmora/BIN/SETTINGS/site.nin");
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "title", window}), "Velmora site settings - C:\\Velmora");
    const std::string nb = FindWidgets(window, "TNotebook").at(0);
    EXPECT_EQ(tcl().Call({nb, "tab", "current", "-text"}), "Site");
    tk::testing::CloseWindow(window);
  });
  EXPECT_EQ(RunPrefsEditor(top_, "C:\\Velmora", PrefsSchemaChoice::kSite), prefeditor::kClosedWithWindow);
  EXPECT_NE(drives_.Read("Velmora/BIN/SETTINGS/site.nin").find("Site_name = Velmora demo clinic"), std::string::npos);
  EXPECT_NE(before, "");
}

}  // namespace
}  // namespace velmora::apps
