// The clients desk of velmora-clients on the demo installation, under Xvfb:
// its buttons clicked with the pointer, the prompts answered with keys.
#include "apps/clients/clients_window.h"

#include <gtest/gtest.h>

#include <iostream>

#include "clients/creation.h"
#include "clients/gui/creation_dialogs.h"
#include "clients/guid.h"
#include "inistore/ini.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/widget.h"
#include "apps/data/demo.h"
#include "tool/gui/tool_main.h"

namespace velmora::apps {
namespace {

using data::MakeDemoInstallation;

using tk::testing::FindButton;
using tk::testing::FindWidgets;
using tk::testing::FocusWindow;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::SaveScreenshot;
using tk::testing::TypeText;

// Works a ClientsWindow with generated pointer and key events on a demo installation built afresh
// for each test. A typical test builds the desk, queues its first click with ClickLater, queues
// one OnNextModal handler per expected dialog in order of appearance, and then calls Run, which
// blocks until the desk ends. The last handler queues the click on "Quit", so clicks and handlers
// form a chain that leads out of Run. Results are read afterwards from the desk's status and the
// client files on the temporary drives.
constexpr int kButton1Mask = 1 << 8;

class ClientsWindowTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tcl().SetRootSize(tool::kMaxW, tool::kMaxH);
    // Taken before the test body runs, so TearDown puts back this edict whatever the test has set
    // in between.
    saved_ = clients::localedict();
    MakeDemoInstallation("C:\\Velmora");
    top_ = tcl().NewPath(".", "desk");
    tcl().Call({"toplevel", top_});
  }
  void TearDown() override {
    clients::SetEdict(saved_);
    GuiTest::TearDown();
  }

 public:
  // Clicks the desk's button `label` with the pointer once Run() is
  // handling events.
  void ClickLater(const std::string& label) {
    tk::WaitViewable(top_);  // pointer events reach a mapped window only
    // The label is captured by value because the callback runs after ClickLater has returned. The
    // button is looked up at click time, not when the click is queued.
    std::string click = tcl().CreateFunction("click", [this, label](const tk::Interp::Args&) {
      std::string button = FindButton(top_, label);
      EXPECT_FALSE(button.empty()) << "no button " << label;
      // EXPECT_FALSE records the failure but goes on, so this return keeps an empty path out of
      // "event generate".
      if (button.empty()) return "";
      // Tk's button binding invokes the command on release only if the pointer had entered the
      // button and pressed it there, so both events must come first.
      for (const char* event : {"<Enter>", "<ButtonPress-1>"})
        tcl().Call({"event", "generate", button, event, "-x", 5, "-y", 5});
      // X reports the state from just before an event, so a real release still carries the
      // button's own bit: 1 << 8, or 256.
      tcl().Call({"event", "generate", button, "<ButtonRelease-1>", "-x", 5, "-y", 5, "-state",
                  kButton1Mask});
      return "";
    });
    // An idle callback waits for the event loop, so the click can be queued before Run. Modal
    // handlers queue "Quit" after they have pressed their dialog's button, never before.
    tcl().Call({"after", "idle", click});
  }
  // Runs the desk; a test that never quits it fails instead of hanging.
  void Run(ClientsWindow& desk) {
    std::string deadline = tcl().CreateFunction("deadline", [&desk](const tk::Interp::Args&) {
      ADD_FAILURE() << "the desk was still open after 60 s";
      desk.Quit();
      return "";
    });
    std::string id = tcl().Call({"after", 60000, deadline});
    desk.Run();
    // The callback holds a reference to the test's local desk, so a timer left pending could call
    // Quit() on a destroyed object.
    tcl().Call({"after", "cancel", id});
  }
  // Types `text` into the prompt `window` and presses "OK".
  static void TypeAndOk(const std::string& window, const std::string& text) {
    // Nothing is cleared first: the text joins what the field already holds. The edit test relies
    // on this when it types " Jr" after the stored name.
    std::string entry = FindWidgets(window, "Entry").at(0);
    FocusWindow(entry);
    TypeText(entry, text);
    PressButton(window, "OK");
  }
  std::string LabelText(const std::string& window, size_t i) {
    return tcl().Call({FindWidgets(window, "Label").at(i), "cget", "-text"});
  }
  clients::Edict Environment() {
    std::optional<clients::Edict> edict = ReadDeskEnvironment(top_, "C:\\Velmora");
    EXPECT_TRUE(edict.has_value());
    // ASSERT macros cannot be used in a function that returns a value, so a failed read is
    // recorded above and the test goes on with an empty edict.
    return edict.value_or(clients::Edict());
  }

  // As a member it exists before SetUp writes the installation and outlives TearDown.
  velmora::testing::TempDrives drives;
  clients::Edict saved_;
  std::string top_;
};

TEST_F(ClientsWindowTest, ButtonsComeFromTheTable) {
  ClientsWindow desk(top_, Environment());
  std::vector<std::string> labels;
  for (const std::string& b : FindWidgets(top_, "Button"))
    labels.push_back(tcl().Call({b, "cget", "-text"}));
  std::vector<std::string> table;
  for (const DeskButton& b : DeskButtons()) table.emplace_back(b.label);
  // Compares order as well as text. The end-to-end test depends on that order too: it reaches the
  // first button with Tab and the last with Shift+Tab.
  EXPECT_EQ(labels, table);
  EXPECT_EQ(table.front(), "New client...");
  EXPECT_EQ(table.at(1), "Edit client...");
  EXPECT_EQ(table.back(), "Quit");
  EXPECT_EQ(tcl().Call({"wm", "title", top_}), kClientsTitle);
}

// A new client registered at the desk, every window photographed once.
TEST_F(ClientsWindowTest, NewClientShowsItsCodeNameAndGuid) {
  ClientsWindow desk(top_, Environment());
  std::vector<std::string> shots;
  ClickLater("New client...");
  OnNextModal([&](const std::string& w) {
    EXPECT_EQ(tcl().Call({"wm", "title", w}), clients::kCreateClientTitle);
    // Tk gives the geometry as size then position, so "300x200+0+60" cut from its first '+' leaves
    // "+0+60". The size is not checked.
    EXPECT_EQ(tcl().Call({"wm", "geometry", w}).substr(tcl().Call({"wm", "geometry", w}).find('+')),
              "+0+60");
    std::string entry = FindWidgets(w, "Entry").at(0);
    FocusWindow(entry);
    TypeText(entry, "ab");  // valid: the list shows abrown first
    shots.push_back(SaveScreenshot(w, "new-client-code-name"));
    // Added to the "ab" typed above, this makes the code name "abc", the directory read after Run.
    TypeText(entry, "c");
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    std::string entry = FindWidgets(w, "Entry").at(0);
    FocusWindow(entry);
    TypeText(entry, "Abby Carter");
    shots.push_back(SaveScreenshot(w, "new-client-full-name"));
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    std::string entry = FindWidgets(w, "Entry").at(0);
    FocusWindow(entry);
    // February has no 30th, so this date is photographed but not submitted. Its 7 characters are
    // then selected as a whole, and typing replaces them with a real date.
    TypeText(entry, "2/30/19");
    shots.push_back(SaveScreenshot(w, "new-client-date-pink"));
    tk::testing::SelectEntryRange(entry, 0, 7);
    TypeText(entry, "4/12/1990");
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    shots.push_back(SaveScreenshot(w, "new-client-sex"));
    PressButton(w, "Female");
    ClickLater("Quit");
  });
  Run(desk);
  ConfigDict file = ini::LoadConfig("C:\\Velmora\\CLIENTS\\abc\\CLIENT.");
  // A missing key becomes an empty text, which fails the length check below instead of throwing.
  const std::string guid = file.Get("client.xguid").value_or("");
  EXPECT_EQ(guid.size(), 26u);
  EXPECT_EQ(desk.Status(), "New client abc, GUID " + guid);
  EXPECT_EQ(file.Get("client.dateofbirth"), "4/12/1990");
  shots.push_back(SaveScreenshot(top_, "clients-desk"));
  for (const std::string& shot : shots) std::cout << "screenshot: " << shot << "\n";
}

TEST_F(ClientsWindowTest, EditClientChangesTheFile) {
  ClientsWindow desk(top_, Environment());
  ClickLater("Edit client...");
  OnNextModal([&](const std::string& w) {
    std::string list = FindWidgets(w, "Listbox").at(0);
    std::vector<std::string> lines = tcl().CallList({list, "get", 0, "end"});
    // The blank after the code name matters: without it, a longer code name starting with "abrown"
    // would match as well.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("abrown ", 0) == 0) tk::testing::DoubleClickLine(list, static_cast<int>(i));
  });
  OnNextModal([&](const std::string& w) { TypeAndOk(w, " Jr"); });
  OnNextModal([&](const std::string& w) { PressButton(w, "OK"); });
  OnNextModal([&](const std::string& w) {
    PressButton(w, "Male");
    ClickLater("Quit");
  });
  // Read before Run, since no handler can change the file until the desk handles events.
  const std::string before = ini::LoadConfig("C:\\Velmora\\CLIENTS\\abrown\\CLIENT.")
                                 .Get("client.fullname")
                                 .value_or("");
  Run(desk);
  ConfigDict file = ini::LoadConfig("C:\\Velmora\\CLIENTS\\abrown\\CLIENT.");
  // The expected name goes through CutFullName too, so the test holds even if the longer name has
  // to be cut.
  EXPECT_EQ(file.Get("client.fullname"), clients::CutFullName(before + " Jr"));
  EXPECT_EQ(file.Get("client.biologicalsex"), "M");
  EXPECT_FALSE(drives.Read("Velmora/CLIENTS/Clients.index").empty());
}

TEST_F(ClientsWindowTest, FailureIsShownAndTheDeskStays) {
  clients::Edict edict = Environment();
  // A data directory that does not exist: the index cannot be written.
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Nowhere\\Clients"));
  ClientsWindow desk(top_, edict);
  std::string message;
  ClickLater("New client...");
  // The first dialog to appear is already the failure message, not the code-name prompt. The click
  // on "Quit" queued here then needs the desk to be still open.
  OnNextModal([&](const std::string& w) {
    message = LabelText(w, 0);
    PressButton(w, "OK");
    ClickLater("Quit");
  });
  Run(desk);
  EXPECT_EQ(message.rfind("New client... failed:\n", 0), 0u) << message;
  EXPECT_NE(message.find("C:\\Nowhere\\Clients"), std::string::npos) << message;
}

TEST_F(ClientsWindowTest, CloseControlEndsTheDesk) {
  ClientsWindow desk(top_, Environment());
  std::string close = tcl().CreateFunction("close", [this](const tk::Interp::Args&) {
    tk::testing::CloseWindow(top_);
    return "";
  });
  // Queued as an idle callback, so the close request arrives while Run is handling events.
  tcl().Call({"after", "idle", close});
  Run(desk);
  // Closing ends Run but leaves the toplevel in place. The status stays empty because no button's
  // action has run.
  EXPECT_TRUE(tcl().WindowExists(top_));
  EXPECT_EQ(desk.Status(), "");
}

TEST_F(ClientsWindowTest, InstallationWithoutSettingsSaysWhy) {
  drives.Write("Velmora/BIN/SETTINGS/prefdict.pkl", "not a pickle");
  std::string message;
  // There is no desk and no Run here: ReadDeskEnvironment shows the message itself, so the handler
  // must be queued before the call.
  OnNextModal([&](const std::string& w) {
    message = LabelText(w, 0);
    PressButton(w, "OK");
  });
  EXPECT_EQ(ReadDeskEnvironment(top_, "C:\\Velmora"), std::nullopt);
  EXPECT_NE(message.find("prefdict.pkl"), std::string::npos) << message;
}

}  // namespace
}  // namespace velmora::apps
