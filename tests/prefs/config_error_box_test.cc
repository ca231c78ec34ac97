// The "Configuration Error" box under a real Tk (run under Xvfb).
#include "prefs/gui/config_error_box.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/gui_harness.h"
#include "support/host_files.h"
#include "support/temp_drives.h"
#include "tk/message_box.h"

namespace velmora::prefs {
namespace {

namespace tkt = velmora::tk::testing;

// Runs before any test of this binary starts Tk when run alone (ctest runs
// each test in its own process).
TEST(ConfigurationErrorBoxWithoutTk, WritesTheMessageToStderr) {
  if (tk::Interp::Started()) GTEST_SKIP() << "Tk was started by an earlier test";
  ::testing::internal::CaptureStderr();
  // The message goes in with two line breaks and comes out as one stderr line: each break becomes
  // " / ", one newline ends it, and the title is not printed.
  ShowConfigurationErrorBox("Configuration Error", "Error in configuration\nx7 is invalid for Level\nPlease fix");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error in configuration / x7 is invalid for Level / Please fix\n");
  // Falling back to stderr must not bring Tk up as a side effect.
  EXPECT_FALSE(tk::Interp::Started());
}

// What a person sees of a message box.
struct BoxView {
  std::string title, message, icon;
  std::vector<std::string> buttons;
  // Memberwise equality includes the button list in order, so an extra or reordered button fails a
  // comparison.
  bool operator==(const BoxView&) const = default;
};

// Lets a failed comparison print the box's contents in readable form.
std::ostream& operator<<(std::ostream& out, const BoxView& v) {
  out << "{" << v.title << " | " << v.message << " | " << v.icon << " |";
  for (const auto& b : v.buttons) out << " " << b;
  return out << "}";
}

class ConfigurationErrorBoxTest : public tkt::GuiTest {
 protected:
  // GTEST_SKIP returns from this function, so on Windows the base SetUp does not run and previous_
  // is left unassigned; TearDown has to return early there for the same reason.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the box is Windows' own message box there, which Tk cannot reach to press OK";
#endif
    GuiTest::SetUp();
    IgnoreErrors(0);
    previous_ = UseConfigurationErrorBox();
    std::filesystem::create_directories(drives_.c() / "Velmora/Preferences/Settings");
    drives_.Write("Velmora/BIN/SETTINGS/prefdict.pkl", velmora::testing::ReadTestData("prefs/main.p2.pkl"));
    // Both values are invalid on purpose, so one load of the settings raises two errors.
    drives_.Write("Velmora/Preferences/Settings/general.nin", "Level = x7\r\nMode = bogus\r\n");
  }
  void TearDown() override {
#ifdef _WIN32
    return;  // SetUp skipped
#endif
    // The earlier shower goes back before the base class tears down the GUI, so the Tk box is not
    // left installed after this fixture.
    SetConfigurationErrorShower(previous_);
    IgnoreErrors(0);
    GuiTest::TearDown();
  }

  // The boxes open inside PrefsDict, which resumes only after each is closed. A test that expects
  // boxes must therefore queue its handlers before calling this.
  Value Settings() {
    std::optional<Value> settings = PrefsDict({.deffile = "prefdict.pkl",
                                              .basepath = "C:\\Velmora\\Preferences\\Settings",
                                              .deffilebase = "C:\\Velmora\\BIN\\SETTINGS\\"});
    EXPECT_TRUE(settings.has_value());
    return settings.value_or(Value::NewDict());
  }

  // Reads the box on screen, then presses its OK button.
  void ReadAndPressOk(const std::string& window) {
    tcl().UpdateIdleTasks();  // the box's buttons are gridded once it is mapped
    BoxView view;
    view.title = tcl().Call({"wm", "title", window});
    view.message = tcl().Call({window + ".msg", "cget", "-text"});
    view.icon = tcl().Call({window + ".bitmap", "cget", "-image"});
    std::string ok;
    for (const std::string& b : tkt::FindWidgets(window, "TButton")) {
      view.buttons.push_back(tcl().Call({b, "cget", "-text"}));
      if (view.buttons.back() == "OK") ok = b;
    }
    // Recorded before the assertion below, so a box without an OK button still appears in seen_.
    seen_.push_back(view);
    ASSERT_FALSE(ok.empty());
    EXPECT_EQ(tcl().Call({"winfo", "viewable", ok}), "1");
    // Invoking the button runs its command as a click would, which closes the box and lets the
    // waiting load go on.
    tcl().Call({ok, "invoke"});
  }

  velmora::testing::TempDrives drives_;
  ErrorMessageShower previous_;
  std::vector<BoxView> seen_;
};

TEST_F(ConfigurationErrorBoxTest, OneErrorBoxPerInvalidValue) {
  // Each handler serves one box, so two are queued; the later check for zero pending handlers
  // shows that both were used.
  for (int i = 0; i < 2; ++i)
    tkt::OnNextModal([this](const std::string& window) {
      EXPECT_EQ(window, tk::MessageBoxWindow());
      ReadAndPressOk(window);
    });
  Value settings = Settings();
  // The messages carry the descriptions "Starting level" and "Training mode", not the keys Level
  // and Mode written in the file.
  const std::vector<BoxView> expected = {
      {"Configuration Error", "Error in configuration\nx7 is invalid for Starting level\nPlease fix",
       "::tk::icons::error", {"OK"}},
      {"Configuration Error", "Error in configuration\nbogus is invalid for Training mode\nPlease fix",
       "::tk::icons::error", {"OK"}}};
  EXPECT_EQ(seen_, expected);
  EXPECT_EQ(tkt::PendingModalHandlers(), 0u);
  EXPECT_FALSE(tcl().WindowExists(tk::MessageBoxWindow()));
  // The defaults took the invalid values' places once the boxes were closed.
  EXPECT_EQ(*settings.DictGet(Value::Text("Level")), Value::Int(3));
  EXPECT_EQ(*settings.DictGet(Value::Text("Mode")), Value::Text("fast"));
}

TEST_F(ConfigurationErrorBoxTest, IgnoreErrorsShowsNoBox) {
  IgnoreErrors(1);
  // The counter may already include boxes from earlier tests, so the test compares it with its own
  // starting value rather than with zero.
  const int before = tkt::ModalAnnouncements();
  Value settings = Settings();
  // Handles waiting events first, so a box merely scheduled for later would also be noticed.
  tcl().Update();
  EXPECT_EQ(tkt::ModalAnnouncements(), before);
  EXPECT_FALSE(tcl().WindowExists(tk::MessageBoxWindow()));
  EXPECT_EQ(*settings.DictGet(Value::Text("Level")), Value::Int(3));
  EXPECT_EQ(*settings.DictGet(Value::Text("Mode")), Value::Text("fast"));
}

TEST_F(ConfigurationErrorBoxTest, MessageTextIsShownAsTextNotRun) {
  tcl().Call({"set", "::velmora_probe", "untouched"});
  tkt::OnNextModal([this](const std::string& window) { ReadAndPressOk(window); });
  // The value holds a command substitution, a variable reference and an unmatched brace. If Tcl
  // evaluated it, the probe would change or the call would fail.
  saywhy(Value::Text("[set ::velmora_probe changed] $x {"), "Level");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].message,
            "Error in configuration\n[set ::velmora_probe changed] $x { is invalid for Level\nPlease fix");
  EXPECT_EQ(tcl().Call({"set", "::velmora_probe"}), "untouched");
}

}  // namespace
}  // namespace velmora::prefs
