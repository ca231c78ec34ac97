// The clients desk's protocol-class and layout choice on the demo
// installation, under Xvfb: the desk's buttons and the dialogs' buttons
// clicked with the pointer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "clients/layouts.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/widget.h"
#include "apps/data/demo.h"
#include "apps/clients/clients_window.h"
#include "tool/gui/tool_main.h"

namespace velmora::apps {
namespace {

using data::MakeDemoInstallation;

using tk::testing::ClickButton;
using tk::testing::CloseWindow;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;

class LayoutDesk : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tcl().SetRootSize(tool::kMaxW, tool::kMaxH);
    saved_ = clients::localedict();
    clients::ResetLayoutLists();
    MakeDemoInstallation("C:\\Velmora");
    top_ = tcl().NewPath(".", "desk");
    tcl().Call({"toplevel", top_});
    std::optional<clients::Edict> edict = ReadDeskEnvironment(top_, "C:\\Velmora");
    ASSERT_TRUE(edict.has_value());
    desk_ = std::make_unique<ClientsWindow>(top_, *edict);
  }
  void TearDown() override {
    desk_.reset();
    clients::SetEdict(saved_);
    GuiTest::TearDown();
  }

  // Clicks the desk's button `label` once the desk handles events, and
  // runs the desk until that button's action has returned.
  void RunClicking(const std::string& label) {
    tk::WaitViewable(top_);  // pointer events reach a mapped window only
    std::string click = tcl().CreateFunction("click", [this, label](const tk::Interp::Args&) {
      ClickButton(top_, label);
      desk_->Quit();  // Run() ends once the action has returned
      return "";
    });
    tcl().Call({"after", "idle", click});
    desk_->Run();
  }
  // The texts of the buttons of the dialog `window`.
  std::vector<std::string> ButtonTexts(const std::string& window) {
    std::vector<std::string> texts;
    for (const std::string& b : FindWidgets(window, "Button"))
      texts.push_back(tcl().Call({b, "cget", "-text"}));
    return texts;
  }

  velmora::testing::TempDrives drives_;
  clients::Edict saved_;
  std::string top_;
  std::unique_ptr<ClientsWindow> desk_;
};

TEST_F(LayoutDesk, ProtocolClassChosenIsShownAndKept) {
  struct Case {
    const char* name;
    const char* code;
  };
  const Case cases[] = {{"Experimental", "EXP"}, {"BetaSMR", "SMR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnNextModal([&](const std::string& w) {
      EXPECT_EQ(tcl().Call({"wm", "title", w}), "Choosing protocol class");
      EXPECT_EQ(ButtonTexts(w),
                (std::vector<std::string>{"BetaSMR", "Alpha-Theta", "Experimental", "Cancel"}));
      ClickButton(w, c.name);
    });
    RunClicking("Choose protocol class...");
    EXPECT_EQ(desk_->Status(), std::string("Protocol class: ") + c.name + " (" + c.code + ")");
    EXPECT_EQ(desk_->protocol_class(), c.code);
  }
  // Cancel keeps the class chosen before.
  OnNextModal([&](const std::string& w) { ClickButton(w, "Cancel"); });
  RunClicking("Choose protocol class...");
  EXPECT_EQ(desk_->Status(), "");
  EXPECT_EQ(desk_->protocol_class(), "SMR");
}

TEST_F(LayoutDesk, LayoutChoiceAsksTheClassFirstThenOffersItsInstalledLayouts) {
  OnNextModal([&](const std::string& w) { ClickButton(w, "Alpha-Theta"); });
  std::vector<std::string> offered;
  OnNextModal([&](const std::string& w) {
    EXPECT_EQ(tcl().Call({"wm", "title", w}), "Choose layout");
    offered = ButtonTexts(w);
    ClickButton(w, "( 6i) 6-trace,inhibit        ");
  });
  RunClicking("Choose layout...");
  // The demo's six layouts of every class, in catalogue order.
  EXPECT_EQ(offered, (std::vector<std::string>{
                         "(  5) 5-trace                ", "( 6i) 6-trace,inhibit        ",
                         "( 6r) 6-trace,reward         ", "(  8) 8-trace                ",
                         "(  7) 7-trace,2monitor       ", "(14ab) 2-chan,screen          ",
                         "Cancel"}));
  EXPECT_EQ(desk_->Status(), "Layout for Alpha-Theta: (6i) 6-trace,inhibit");
  EXPECT_EQ(desk_->protocol_class(), "AT");
  // Again: the class is known, so only the layouts are asked for.
  OnNextModal([&](const std::string& w) { ClickButton(w, "(14ab) 2-chan,screen          "); });
  RunClicking("Choose layout...");
  EXPECT_EQ(desk_->Status(), "Layout for Alpha-Theta: (14ab) 2-chan,screen");
}

TEST_F(LayoutDesk, CancelledOrClosedChoicesChooseNothing) {
  // No class: no layout dialog either.
  OnNextModal([&](const std::string& w) { CloseWindow(w); });
  RunClicking("Choose layout...");
  EXPECT_EQ(desk_->Status(), "");
  EXPECT_EQ(desk_->protocol_class(), std::nullopt);
  // A class, then the layout dialog cancelled.
  OnNextModal([&](const std::string& w) { ClickButton(w, "BetaSMR"); });
  OnNextModal([&](const std::string& w) { ClickButton(w, "Cancel"); });
  RunClicking("Choose layout...");
  EXPECT_EQ(desk_->Status(), "Protocol class: BetaSMR (SMR)");  // what was chosen
  EXPECT_EQ(desk_->protocol_class(), "SMR");
}

TEST_F(LayoutDesk, ClassWithoutInstalledLayoutsTakesTheFirstAndSaysSo) {
  std::filesystem::remove_all(drives_.c() / "Velmora" / "Preferences" / "EXP");
  OnNextModal([&](const std::string& w) { ClickButton(w, "Experimental"); });
  const int announced = tk::testing::ModalAnnouncements();
  RunClicking("Choose layout...");
  EXPECT_EQ(tk::testing::ModalAnnouncements(), announced + 1);  // the class dialog only
  EXPECT_EQ(desk_->Status(),
            "Layout for Experimental: (5) 5-trace\n"
            "(no layout is installed for this class: the first one is taken)");
}

// A layout described in 300 characters: the desk that names it stays on a
// 1024x768 screen, the text wrapped under the buttons.
TEST_F(LayoutDesk, ALongLayoutTextKeepsTheDeskOnTheScreen) {
  ConfigDict ldict;
  std::string words;
  while (words.size() < 300) words += "alpha-theta ";
  ldict.Set("5", "5-trace");
  ldict.Set("LX", words);
  clients::MakeLayoutLists(&ldict);
  drives_.Write("Velmora/Preferences/SMR/stages.LX", "stages\r\n");
  OnNextModal([&](const std::string& w) { ClickButton(w, "BetaSMR"); });
  OnNextModal([&](const std::string& w) {
    for (const std::string& text : ButtonTexts(w))
      if (text.rfind("( LX)", 0) == 0) return ClickButton(w, text);
    ADD_FAILURE() << "no button for LX";
    ClickButton(w, "Cancel");
  });
  RunClicking("Choose layout...");
  EXPECT_NE(desk_->Status().find("alpha-theta alpha-theta"), std::string::npos) << desk_->Status();
  tcl().Update();
  const int screen_w = tcl().CallInt({"winfo", "screenwidth", top_});
  const int screen_h = tcl().CallInt({"winfo", "screenheight", top_});
  // Its size (its place is the window manager's: twm cascades the windows).
  EXPECT_LE(tcl().CallInt({"winfo", "width", top_}), screen_w);
  EXPECT_LE(tcl().CallInt({"winfo", "height", top_}), screen_h - 80);  // a title bar, a task bar
  // Wrapped, not cut off at the label's width: as many lines as the text needs.
  for (const std::string& label : FindWidgets(top_, "Label")) {
    const std::string text = tcl().Call({label, "cget", "-text"});
    if (text.rfind("Layout for", 0) != 0) continue;
    const std::string font = tcl().Call({label, "cget", "-font"});
    const int lines = tcl().CallInt({"font", "measure", font, text}) / tcl().CallInt({"winfo", "width", label});
    EXPECT_GE(tcl().CallInt({"winfo", "height", label}), lines * tcl().CallInt({"font", "metrics", font, "-linespace"}));
  }
  tk::testing::SaveScreenshot(top_, "clients-desk-long-layout");
}

TEST_F(LayoutDesk, ScreenshotOfTheDesk) {
  OnNextModal([&](const std::string& w) { ClickButton(w, "BetaSMR"); });
  OnNextModal([&](const std::string& w) { ClickButton(w, "(  8) 8-trace                "); });
  RunClicking("Choose layout...");
  std::printf("screenshot: %s\n", tk::testing::SaveScreenshot(top_, "clients-desk-layout").c_str());
  EXPECT_EQ(desk_->Status(), "Layout for BetaSMR: (8) 8-trace");
}

}  // namespace
}  // namespace velmora::apps
