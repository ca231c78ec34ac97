// The client chooser and the archive chooser under Xvfb, driven with real
// mouse events: lines clicked and double-clicked, buttons pressed with the
// pointer, the window closed, moved and resized.
#include "clients/gui/chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "client_gui_fixture.h"
#include "clients/gui/archive_chooser.h"
#include "clients/client_lines.h"
#include "clients/error.h"
#include "clients/guid.h"
#include "pickle/pickle.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/fault_loop.h"
#include "support/forwarding_file_system.h"
#include "support/gui_harness.h"
#include "support/host_files.h"
#include "tk/font.h"
#include "tk/widget.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;
using testing_support::ClientText;
using testing_support::WriteZip;
using tk::testing::CloseWindow;
using tk::testing::FindButton;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;
using tk::testing::SaveScreenshot;

// Runs the modal choosers from start to result. A test hands OnNextModal a callback, then calls
// SelectClient or SelectArchiveClient, which returns once the callback has closed the dialog by a
// button, a double click, Return or the close control. The callback has to be set before the call,
// because the call blocks. ChooserTest supplies the clients and the mouse helpers, and
// ArchiveChooserTest adds ZIP archives to them. Pad fills the code name column and needs a text no
// longer than n.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

class ChooserTest : public ClientGuiTest {
 protected:
  void SetUp() override {
    ClientGuiTest::SetUp();
    Client("jdoe", ClientText("jdoe", "John Quincy Doe", guid1), {"SMR", "AT"});
    Client("abc", ClientText("abc", "Ann Bo Cole", guid1), {"SMR"});
    Client("jsmith", ClientText("jsmith", "Jo Smith", guid1), {"EXP"});
    // Windows the application maps, by title, to see the busy window. Tk on
    // Windows maps a shown window again when it is made transient (it builds
    // the window's frame anew): one entry per window shown.
    tk::Bind("Toplevel", "<Map>", [this](const tk::Interp::Args& f) {
      if (f[0] == last_mapped_) return;
      last_mapped_ = f[0];
      mapped_.push_back(tcl().Call({"wm", "title", f[0]}));
    }, {"%W"});
  }
  void TearDown() override {
    // The binding holds a pointer to this fixture while the interpreter lives on, so it is removed
    // here; an empty script deletes a binding.
    tcl().Call({"bind", "Toplevel", "<Map>", ""});
    ClientGuiTest::TearDown();
  }

  // Helpers are public: the table-driven cases call them.
 public:
  static std::string Listbox(const std::string& window) {
    std::vector<std::string> lists = FindWidgets(window, "Listbox");
    return lists.empty() ? "" : lists.front();
  }
  // Line `index` of the list clicked (twice for a double click) with
  // mouse events. A release carries the released button in its state, as
  // the X server sends it; Tk takes a release without it for one of several
  // buttons held and keeps the pointer grabbed by the list.
  void ClickLine(const std::string& listbox, int index, int clicks = 1) {
    tcl().Call({listbox, "see", index});
    tcl().Call({"update", "idletasks"});
    std::vector<std::string> box = tcl().CallList({listbox, "bbox", index});
    ASSERT_EQ(box.size(), 4u) << "line " << index << " not visible";
    int x = std::stoi(box[0]) + 2, y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
    for (int i = 0; i < clicks; ++i) {
      tcl().Call({"event", "generate", listbox, "<ButtonPress-1>", "-x", x, "-y", y});
      tcl().Call({"event", "generate", listbox, "<ButtonRelease-1>", "-x", x, "-y", y, "-state",
                  kButton1Mask});
    }
  }
  void DoubleClickLine(const std::string& listbox, int index) { ClickLine(listbox, index, 2); }
  // The button `text` of `window` clicked: the pointer enters it, presses
  // and releases.
  void ClickButton(const std::string& window, const std::string& text) {
    std::string button = FindButton(window, text);
    ASSERT_FALSE(button.empty()) << "no button " << text;
    tcl().Call({"event", "generate", button, "<Enter>", "-x", 5, "-y", 5});
    tcl().Call({"event", "generate", button, "<ButtonPress-1>", "-x", 5, "-y", 5});
    tcl().Call({"event", "generate", button, "<ButtonRelease-1>", "-x", 5, "-y", 5, "-state",
                kButton1Mask});
  }
  static constexpr int kButton1Mask = 1 << 8;
  // The window's size and the place of its inside as the display reports
  // them (winfo): "WxH+X+Y".
  std::string Shown(const std::string& window) {
    return tcl().Call({"winfo", "width", window}) + "x" + tcl().Call({"winfo", "height", window}) + "+" +
           tcl().Call({"winfo", "rootx", window}) + "+" + tcl().Call({"winfo", "rooty", window});
  }
  // Handles events until the window's geometry is `geometry` and the
  // display shows it as `shown`; false when not within a few seconds.
  bool SettlesAt(const std::string& window, const std::string& geometry, const std::string& shown) {
    for (int i = 0; i < 300; ++i) {
      tcl().Call({"after", 10});
      tcl().Update();
      if (Shown(window) == shown && tcl().Call({"wm", "geometry", window}) == geometry) return true;
    }
    return false;
  }
  std::vector<std::string> Selected(const std::string& listbox) {
    std::vector<std::string> out;
    for (const std::string& i : tcl().CallList({listbox, "curselection"}))
      out.push_back(tcl().Call({listbox, "get", i}));
    return out;
  }
  // The line of the list that equals `text`; -1 when none.
  int LineIndex(const std::string& listbox, const std::string& text) {
    std::vector<std::string> items = tcl().CallList({listbox, "get", 0, "end"});
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) return static_cast<int>(i);
    return -1;
  }
  // Chooses the line `text` with a click and "OK".
  // `then` queues the handlers of what the choice opens.
  std::optional<ConfigDict> Choose(const std::string& text, int protoflag = 1,
                                   const std::optional<std::string>& pathn = std::nullopt,
                                   const std::function<void()>& then = {}) {
    OnNextModal([this, text](const std::string& window) {
      std::string list = Listbox(window);
      int index = LineIndex(list, text);
      EXPECT_GE(index, 0) << "no line " << text;
      if (index >= 0) ClickLine(list, index);
      ClickButton(window, "OK");
    });
    if (then) then();
    return SelectClient(".", protoflag, edict, 0, "Select client", std::nullopt, "", pathn);
  }
  std::vector<std::string> mapped_;
  std::string last_mapped_;
  ClientIndex IndexFile() const {
    return IndexFromValue(pickle::Decode(Read("Clients.index")));
  }
  std::string ProtocolLine(const std::string& code, const std::string& id, const std::string& name) {
    return _makecline(code, _makecname(id, name));
  }

 private:
};

TEST_F(ChooserTest, TheAtLineOfJdoeGivesItsClientFileAndClass) {
  std::vector<std::string> shown;
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "title", window}), "Select client");
    std::string list = Listbox(window);
    shown = tcl().CallList({list, "get", 0, "end"});
    EXPECT_EQ(tcl().Call({list, "cget", "-width"}), "80");
    EXPECT_TRUE(tk::IsFixedPitch(tcl().Call({list, "cget", "-font"})));
    EXPECT_FALSE(FindButton(window, "Cancel").empty());
    ClickLine(list, 3);
    EXPECT_EQ(Selected(list), std::vector<std::string>{shown[3]});
    ClickButton(window, "OK");

  });
  // Returns after the callback has pressed OK, so the lines collected there can be compared from
  // here on.
  std::optional<ConfigDict> client = SelectClient(".", 1, edict);
  // No index yet: the scan that builds it ran under the busy window.
  EXPECT_EQ(mapped_, (std::vector<std::string>{"Busy...", "Select client"}));
  EXPECT_EQ(shown, (std::vector<std::string>{ProtocolLine("SMR", "abc", "Ann Bo Cole"),
                                             ProtocolLine("SMR", "jdoe", "John Quincy Doe"),
                                             ProtocolLine("AT", "jdoe", "John Quincy Doe"),
                                             ProtocolLine("EXP", "jsmith", "Jo Smith")}));
  // Line 3 was jsmith's; now the AT line of jdoe.
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->Get("client.clientid"), "jsmith");
  // The index exists by now, and the line is found by its text and not by a number.
  client = Choose(ProtocolLine("AT", "jdoe", "John Quincy Doe"));
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->Get("client.clientid"), "jdoe");
  EXPECT_EQ(client->Get("client.fullname"), "John Quincy Doe");
  EXPECT_EQ(client->Get("pcode"), "AT");
  EXPECT_EQ(client->Get("__filename"), "C:\\Data\\jdoe\\CLIENT.");
  // The directory of the client file joined with pcode leads to the chosen class directory.
  EXPECT_EQ(platform::DirName(*client->Get("__filename")) + "\\" + *client->Get("pcode"),
            "C:\\Data\\jdoe\\AT");
  // The dictionary passed to SelectClient has become the current one.
  EXPECT_EQ(localedict(), edict);
}

TEST_F(ChooserTest, TheScansBusyWindowStaysUntilTheChooserIsShownOverIt) {
  // The busy windows viewable when the chooser first maps (Tk on Windows
  // maps it once more afterwards), and those left when it takes the
  // keyboard.
  auto busy_windows = [this] {
    std::vector<std::string> found;
    for (const std::string& w : tcl().CallList({"winfo", "children", "."}))
      if (tcl().Call({"winfo", "class", w}) == "Toplevel" && tcl().Call({"wm", "title", w}) == "Busy..." &&
          tcl().Call({"winfo", "viewable", w}) == "1")
        found.push_back(w);
    return found;
  };
  std::vector<std::string> at_map, when_ready, stack;
  bool mapped = false;
  tk::Bind("Toplevel", "<Map>", [&](const tk::Interp::Args& f) {
    if (mapped || tcl().Call({"wm", "title", f[0]}) != "Select client") return;
    mapped = true;
    at_map = busy_windows();
  }, {"%W"});
  std::string chooser;
  OnNextModal([&](const std::string& window) {
    chooser = window;
    when_ready = busy_windows();
    stack = tcl().CallList({"wm", "stackorder", "."});
    ClickButton(window, "Cancel");
  });
  EXPECT_FALSE(SelectClient(".", 1, edict).has_value());
  EXPECT_EQ(at_map.size(), 1u);  // no index yet: a scan ran
  EXPECT_TRUE(when_ready.empty());
  ASSERT_FALSE(stack.empty());
  EXPECT_EQ(stack.back(), chooser);
}

TEST_F(ChooserTest, CancelCloseAndOkWithoutSelectionGiveNothing) {
  struct Case {
    const char* what;
    // The fixture comes in as an argument because the lambdas in the table capture nothing.
    std::function<void(ChooserTest*, const std::string&)> act;
  } cases[] = {
      {"OK without a selection", [](ChooserTest* t, const std::string& w) { t->ClickButton(w, "OK"); }},
      {"Cancel", [](ChooserTest* t, const std::string& w) { t->ClickButton(w, "Cancel"); }},
      {"Cancel with a line selected",
       [](ChooserTest* t, const std::string& w) {
         t->ClickLine(Listbox(w), 0);
         t->ClickButton(w, "Cancel");
       }},
      {"the close control",
       [](ChooserTest* t, const std::string& w) {
         t->ClickLine(Listbox(w), 1);
         CloseWindow(w);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnNextModal([&](const std::string& window) { c.act(this, window); });
    EXPECT_EQ(SelectClient(".", 1, edict), std::nullopt);
    // However the dialog was closed, it must give up its grab and leave no window behind.
    EXPECT_TRUE(tcl().CallList({"grab", "current"}).empty());
    EXPECT_TRUE(tcl().CallList({"winfo", "children", "."}).empty());  // the dialog is gone
  }
}

TEST_F(ChooserTest, DoubleClickActsAsOkWithThatLine) {
  OnNextModal([&](const std::string& window) { DoubleClickLine(Listbox(window), 0); });
  std::optional<ConfigDict> client = SelectClient(".", 0, edict);
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->Get("client.clientid"), "abc");
  // Client mode chooses no class, so the result has no pcode.
  EXPECT_FALSE(client->Contains("pcode"));
  // Client mode keeps the two backslashes after the base path.
  EXPECT_EQ(client->Get("__filename"), "C:\\Data\\\\abc\\CLIENT.");
}

TEST_F(ChooserTest, AChosenClientWithoutGuidComesBackWithOneAndTheIndexIsRewritten) {
  // makeClist is given no dictionary, so the current one has to be set before it.
  SetEdict(edict);
  makeClist({}, 1);  // the index, with jsmith's GUID as it is now
  Client("jsmith", ClientText("jsmith", "Jo Smith"));  // another program dropped the GUID
  // The index still has the old GUID while the client file has none, which is the state the choice
  // must repair.
  ASSERT_EQ(IndexFile().Find("jsmith")->guid, guid1);
  std::optional<ConfigDict> client = Choose(ProtocolLine("EXP", "jsmith", "Jo Smith"));
  ASSERT_TRUE(client.has_value());
  std::optional<std::string> xguid = client->Get("client.xguid");
  ASSERT_TRUE(xguid.has_value());
  EXPECT_EQ(xguid->size(), 26u);
  // Converting there and back gives the same text, so the new value is in the normal 26-character
  // form.
  EXPECT_EQ(xconvert(convertx(*xguid)), xguid);
  // A new GUID is made; the one remembered in the index is not put back.
  EXPECT_NE(xguid, guid1);
  EXPECT_EQ(client->Get("pcode"), "EXP");
  // The same new value must reach both the client file and the index.
  EXPECT_NE(Read("jsmith/CLIENT").find("xguid=" + *xguid + "\r\n"), std::string::npos);
  EXPECT_EQ(IndexFile().Find("jsmith")->guid, *xguid);
}

// Every write refused (a read-only share), everything else as on disk.
class ReadOnlyFileSystem : public testing::ForwardingFileSystem {
 public:
  std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& p) override { Refuse(p); }
  void MakeDirectory(const std::string& p) override { Refuse(p); }
  void Remove(const std::string& p) override { Refuse(p); }
  void Rename(const std::string& from, const std::string&) override { Refuse(from); }
  // Nothing can have been written, so there is nothing to flush and no reason to fail.
  void SyncDirectory(const std::string&) override {}

 private:
  // Marked noreturn so that OpenForWrite, which returns a value, can end with this call.
  [[noreturn]] static void Refuse(const std::string& p) {
    throw platform::FileError(p, EROFS, "read-only file system: " + p);
  }
};

TEST_F(ChooserTest, ABackFillThatCannotWriteLeavesTheClientAsItWas) {
  SetEdict(edict);
  // The index is written while writing still works, so the chooser has its list when the read-only
  // file system is in place.
  makeClist({}, 1);
  const std::string without_guid = ClientText("jsmith", "Jo Smith");
  Client("jsmith", without_guid);
  const std::string index_before = Read("Clients.index");
  ReadOnlyFileSystem read_only;
  std::optional<ConfigDict> client;
  {
    // The block limits the read-only file system to the choice itself; client is declared outside
    // it to keep the result.
    platform::ScopedFileSystem use(read_only);
    client = Choose(ProtocolLine("EXP", "jsmith", "Jo Smith"));
  }
  ASSERT_TRUE(client.has_value());  // chosen all the same, without a GUID
  EXPECT_EQ(client->Get("client.clientid"), "jsmith");
  EXPECT_FALSE(client->Contains("client.xguid"));
  EXPECT_EQ(client->Get("pcode"), "EXP");
  // Both files are compared whole with their earlier content, so a partial write would show too.
  EXPECT_EQ(Read("jsmith/CLIENT"), without_guid);
  EXPECT_EQ(Read("Clients.index"), index_before);
}

TEST_F(ChooserTest, PreviousClientAndClassArePreselected) {
  // Read from the file as a caller would hold it from an earlier choice.
  ConfigDict jdoe = *ReadClientFile("C:\\Data\\jdoe\\CLIENT.");
  SetMode("First name");  // the preselected line is built with the same masking
  // The previous client and class select a line only if the line built from them is in the list.
  // The class is matched with its case, so "at" finds nothing although jdoe has AT.
  struct Case {
    int protoflag;
    const char* prevproto;
    std::vector<std::string> selected;
  } cases[] = {
      {1, "AT", {ProtocolLine("AT", "jdoe", "John Q***** D**")}},
      {1, "SMR", {ProtocolLine("SMR", "jdoe", "John Q***** D**")}},
      {1, "EXP", {}},  // jdoe has no EXP line
      {1, "", {}},
      {1, "at", {}},
      {0, "AT", {}},  // client lines never equal a protocol line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prevproto) + (c.protoflag ? " protocol mode" : " client mode"));
    std::vector<std::string> selected;
    OnNextModal([&](const std::string& window) {
      // Read before any click, so this is the dialog's own preselection; OK then accepts it as it
      // stands.
      selected = Selected(Listbox(window));
      ClickButton(window, "OK");
    });
    std::optional<ConfigDict> client =
        SelectClient(".", c.protoflag, edict, 0, "Select client", jdoe, c.prevproto);
    EXPECT_EQ(selected, c.selected);
    // A preselected line is enough for a result, and without one OK gives nothing.
    EXPECT_EQ(client.has_value(), !c.selected.empty());
    if (client) {
      EXPECT_EQ(client->Get("pcode"), c.prevproto);
    }
  }
}

TEST_F(ChooserTest, TheWindowIsPlacedTransientAndPutBackAfterAMoveOrResize) {
  // Brackets, braces and $ mean something to Tcl; the title must arrive as plain text without
  // being evaluated.
  std::string title = "Pick {one} [exit] $x";
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "title", window}), title);
    // Full root width, and 90 less than the root height: 600 - 90 = 510. The root of 700 further
    // down gives 610 in the same way.
    EXPECT_EQ(tcl().Call({"wm", "geometry", window}), "800x510+0+25");
    EXPECT_EQ(tcl().Call({"wm", "transient", window}), ".");
    // Where a window manager frames the window (Windows always does), the
    // inside sits below the frame's title bar.
    const std::string placed = Shown(window);
#ifdef _WIN32
    EXPECT_GT(std::stoi(tcl().Call({"winfo", "rooty", window})), 25);
#else
    EXPECT_EQ(placed, "800x510+0+25");
#endif
    // A move alone, a resize alone, and both together.
    for (const char* elsewhere : {"+140+90", "300x200", "640x480+10+10"}) {
      SCOPED_TRACE(elsewhere);
      tcl().Call({"wm", "geometry", window, elsewhere});
      // The X server confirms the move, then the move back, each with a
      // <Configure>: wait for the window to sit where it was put.
      EXPECT_TRUE(SettlesAt(window, "800x510+0+25", placed)) << Shown(window);
      EXPECT_EQ(tcl().Call({"winfo", "height", window}), "510");
    }
    ClickButton(window, "Cancel");
  });
  EXPECT_EQ(SelectClient(".", 1, edict, 0, title), std::nullopt);

  // Another root size gives another geometry.
  tcl().SetRootSize(1000, 700);
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "geometry", window}), "1000x610+0+25");
    ClickButton(window, "Cancel");
  });
  SelectClient(".", 1, edict);
}

TEST_F(ChooserTest, AWithdrawnRootWindowDoesNotHideTheChooser) {
  // Tk gives a transient window the state of its master, so a withdrawn "." would normally keep
  // the chooser hidden as well.
  tcl().Call({"wm", "withdraw", "."});
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"winfo", "viewable", window}), "1");
    EXPECT_EQ(tcl().Call({"wm", "transient", window}), ".");
    ClickLine(Listbox(window), 0);
    ClickButton(window, "OK");
  });
  std::optional<ConfigDict> client = SelectClient(".", 1, edict);
  // Restored before the assertions, because a failing ASSERT would leave the test at once with "."
  // still withdrawn.
  tcl().Call({"wm", "deiconify", "."});
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->Get("client.clientid"), "abc");
}

TEST_F(ChooserTest, NamesAreShownAsTextAndLinesMatchClientsByPosition) {
  const std::string long_name(10000, 'L');
  // The name is full of characters that Tcl would treat as commands, variables or quoting if it
  // were ever evaluated.
  Client("meta", ClientText("meta", "[exit] $x { \\ \"q\" }"), {"AT"});
  Client("long", ClientText("long", long_name), {"AT"});
  // Written out by hand to put a tab and two other control characters into the name.
  Client("ctl", "[client]\r\nclientid = ctl\r\nfullname = Tab\there\x01\x7f\r\nxguid = " + guid1 +
                    "\r\n", {"AT"});
  Client("j doe", ClientText("j doe", "Blank In Code"), {"SMR"});
  std::vector<std::string> shown;
  OnNextModal([&](const std::string& window) {
    shown = tcl().CallList({Listbox(window), "get", 0, "end"});
    SaveScreenshot(window, "client_chooser_names_as_text");
    ClickButton(window, "Cancel");
  });
  SelectClient(".", 1, edict);
  // Searched for by text, since the added clients shift the line numbers.
  EXPECT_NE(std::find(shown.begin(), shown.end(), ProtocolLine("AT", "meta", "[exit] $x { \\ \"q\" }")),
            shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), ProtocolLine("AT", "long", long_name)), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), ProtocolLine("AT", "ctl", "Tab\there\x01\x7f")),
            shown.end());

  std::optional<ConfigDict> meta = Choose(ProtocolLine("AT", "meta", "[exit] $x { \\ \"q\" }"));
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->Get("client.fullname"), "[exit] $x { \\ \"q\" }");
  // A code name holding a blank still opens its own client.
  std::optional<ConfigDict> blank = Choose(ProtocolLine("SMR", "j doe", "Blank In Code"));
  ASSERT_TRUE(blank.has_value());
  // Cutting the line's code name at the first blank would give "j", which is no client here.
  EXPECT_EQ(blank->Get("__filename"), "C:\\Data\\j doe\\CLIENT.");
  EXPECT_EQ(blank->Get("client.fullname"), "Blank In Code");
}

// A data folder that may only be read, without Clients.index: the chooser
// lists the scanned clients and writes nothing.
TEST_F(ChooserTest, AFolderThatMayOnlyBeReadStillListsItsClients) {
  struct ReadOnly : velmora::testing::ForwardingFileSystem {
    std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& path) override {
      throw platform::FileError(path, EACCES, "Cannot open for writing " + path);
    }
    std::unique_ptr<platform::WritableFile> OpenExclusive(const std::string& path, const std::string&) override {
      throw platform::FileError(path, EACCES, "Cannot open for writing " + path);
    }
  } read_only;
  SetEdict(edict);
  fs::remove(DataDir() / "Clients.index");
  const std::vector<std::string> before = testing::FilesUnder(DataDir());
  platform::ScopedFileSystem use(read_only);
  std::optional<ConfigDict> client = Choose(ProtocolLine("AT", "jdoe", "John Quincy Doe"));
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->Get("client.clientid"), "jdoe");
  EXPECT_EQ(testing::FilesUnder(DataDir()), before);
}

TEST_F(ChooserTest, AClientDeletedAfterTheIndexWasBuiltGivesNothing) {
  SetEdict(edict);
  makeClist({}, 1);
  const std::string index_before = Read("Clients.index");
  fs::remove_all(DataDir() / "jdoe");
  // Nothing comes back, after one message that says why.
  std::vector<std::string> messages;
  auto answer = [&](const std::string& screenshot) {
    OnNextModal([&messages, screenshot](const std::string& w) {
      for (const std::string& label : FindWidgets(w, "Label"))
        if (std::string text = tk::Interp::Get().Call({label, "cget", "-text"}); !text.empty())
          messages.push_back(text);
      if (!screenshot.empty()) SaveScreenshot(w, screenshot);
      tk::testing::FocusWindow(w);
      tk::testing::PressKey(w, "Escape");
    });
  };
  EXPECT_EQ(Choose(ProtocolLine("AT", "jdoe", "John Quincy Doe"), 1, std::nullopt,
                   [&] { answer("chooser_client_gone"); }),
            std::nullopt);
  EXPECT_FALSE(fs::exists(DataDir() / "jdoe"));
  EXPECT_EQ(Read("Clients.index"), index_before);
  // A client file without client.clientid: nothing either.
  Client("abc", "[client]\r\nfullname = Ann Bo Cole\r\n");
  EXPECT_EQ(Choose(ProtocolLine("SMR", "abc", "Ann Bo Cole"), 1, std::nullopt, [&] { answer(""); }),
            std::nullopt);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "The client file C:\\Data\\jdoe\\CLIENT. cannot be read: No such file or directory",
                          "The client file C:\\Data\\abc\\CLIENT. names no client: it has no client.clientid.",
                      }));
}

TEST_F(ChooserTest, ACodeNameThatLeavesTheDataDirectoryIsNotOpened) {
  // An index written by another program, naming a client "..\Outside".
  drives.Write("Outside/CLIENT", ClientText("..\\Outside", "Out Side", guid1));
  ClientIndex index;
  // The key and the record name the same client; the record holds code name, full name, GUID and
  // classes.
  index.Set("..\\Outside", {"..\\Outside", "Out Side", guid1, {"SMR"}});
  drives.Write("Data/Clients.index", pickle::EncodeIndex(IndexToValue(index)));
  // Joined to C:\Data the code name would lead to C:\Outside, where a complete client file is
  // waiting.
  EXPECT_EQ(Choose(ProtocolLine("SMR", "..\\Outside", "Out Side")), std::nullopt);
}

TEST_F(ChooserTest, APatternListsAnotherDirectoryWithThePartsPathForms) {
  drives.Write("Other/x1/CLIENT", ClientText("x1", "Xavier One", guid1));
  // The lower-case "stages.2" marks the class as in use just as "Stages.1" does for the other
  // clients.
  drives.Write("Other/x1/AT/stages.2", "x");
  std::optional<ConfigDict> proto =
      Choose(ProtocolLine("AT", "x1", "Xavier One"), 1, std::string("C:\\Other\\*"));
  ASSERT_TRUE(proto.has_value());
  EXPECT_EQ(proto->Get("__filename"), "C:\\Other\\x1\\CLIENT.");
  // The client-mode line has no class code, so it is built with _makecname alone.
  std::optional<ConfigDict> plain =
      Choose(_makecname("x1", "Xavier One"), 0, std::string("C:\\Other\\*"));
  ASSERT_TRUE(plain.has_value());
  // Client mode doubles the backslash after the directory part of the pattern, where protocol mode
  // above has one.
  EXPECT_EQ(plain->Get("__filename"), "C:\\Other\\\\x1\\CLIENT.");
}

TEST_F(ChooserTest, ScreenshotOfTheProtocolModeChooser) {
  // A code name of 33 characters, one more than its column holds.
  Client("c" + std::string(32, 'x'), ClientText("c" + std::string(32, 'x'), "Thirty Three"), {"AT"});
  Client("zoe", ClientText("zoe", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m"), {"SMR", "AT", "EXP"});
  Client("win", ClientText("win", "Ren\xE9 M\xFCller"), {"EXP"});  // Windows-1252 bytes
  SetMode("First name");
  std::string png;
  OnNextModal([&](const std::string& window) {
    std::string list = Listbox(window);
    ClickLine(list, 2);
    png = SaveScreenshot(window, "client_chooser_protocol_mode");
    // Every displayed name starts in the same pixel column (fixed pitch).
    std::vector<std::string> lines = tcl().CallList({list, "get", 0, "end"});
    std::string font = tcl().Call({list, "cget", "-font"});
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      // The code name starts at column 5, after the class code, and ends at the next blank.
      size_t code_end = line.find(' ', 5);
      // A longer code name pushes its full name to the right, so that line is left out of the
      // comparison.
      if (line.substr(5, code_end - 5).size() > 32) continue;
      // 5 for the class code, 32 for the code name and 1 blank make 38, where the full name
      // begins.
      std::string prefix = line.substr(0, 38);
      // Measured in pixels against 38 equal letters, so a font with varying widths would fail
      // here.
      EXPECT_EQ(tcl().Call({"font", "measure", font, prefix}),
                tcl().Call({"font", "measure", font, std::string(38, 'x')}));
    }
    ClickButton(window, "Cancel");
  });
  SelectClient(".", 1, edict);
  EXPECT_TRUE(fs::exists(png));
}

TEST_F(ChooserTest, TypeAheadSpellsTheCodeNameAndRestartsAfterAPause) {
  // Lines: SMR abc, SMR jdoe, AT jdoe, EXP jsmith.
  struct Step {
    const char* key;
    int at_ms;     // the key's event time: a second's pause starts afresh
    int selected;  // -1: nothing selected
  };
  const Step steps[] = {
      {"Return", 0, -1},                  // no selection: Return does nothing
      {"j", 1000, 1}, {"s", 1200, 3},     // "js": jsmith, not the next j
      {"a", 3000, 0},                     // after a pause: afresh
      {"j", 5000, 1}, {"d", 5100, 1},     // "jd" still matches the selected line
      {"j", 7000, 2}, {"j", 7100, 3}, {"J", 7200, 1},  // one letter again: its names in turn
      {"q", 9000, 1},                     // no code name starts with q
      {"j", 11000, 2},
  };
  OnNextModal([&](const std::string& window) {
    std::string list = Listbox(window);
    tk::testing::FocusWindow(list);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.key);
      if (std::string(step.key) == "Return") {
        tk::testing::PressKey(list, step.key);
      } else {
        for (const char* type : {"<KeyPress>", "<KeyRelease>"})
          tcl().Call({"event", "generate", list, type, "-keysym", step.key, "-time", step.at_ms});
      }
      tcl().Update();
      ASSERT_EQ(tcl().Call({"winfo", "viewable", window}), "1");
      std::vector<std::string> selected = tcl().CallList({list, "curselection"});
      EXPECT_EQ(selected.empty() ? -1 : std::stoi(selected.front()), step.selected);
    }
    tk::testing::PressKey(list, "Return");
  });
  std::optional<ConfigDict> client = SelectClient(".", 1, edict);
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->Get("client.clientid"), "jdoe");
  EXPECT_EQ(client->Get("pcode"), "AT");
}

// The keyboard cursor starts on the first line (or the preselected one);
// the arrows, Home, End and the page keys move the selection; a double
// click below the last line opens nothing.
TEST_F(ChooserTest, MovingKeysStartAtTheTopAndABlankDoubleClickOpensNothing) {
  struct Step {
    const char* key;
    int selected;
  };
  const Step steps[] = {{"Down", 0}, {"Down", 1}, {"End", 3}, {"Up", 2}, {"Home", 0},
                        {"Next", 3}, {"Prior", 0}};
  OnNextModal([&](const std::string& window) {
    std::string list = Listbox(window);
    tk::testing::FocusWindow(list);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.key);
      tk::testing::PressKey(list, step.key);
      tcl().Update();
      std::vector<std::string> selected = tcl().CallList({list, "curselection"});
      EXPECT_EQ(selected.empty() ? -1 : std::stoi(selected.front()), step.selected);
    }
    // Below the four lines: blank list area.
    const int y = tcl().CallInt({"winfo", "height", list}) - 5;
    for (int click = 0; click < 2; ++click)
      for (const char* type : {"<ButtonPress-1>", "<ButtonRelease-1>"})
        tcl().Call({"event", "generate", list, type, "-x", 20, "-y", y});
    tcl().Update();
    EXPECT_EQ(tcl().Call({"winfo", "viewable", window}), "1");
    tk::testing::PressKey(window, "Escape");  // Cancel
  });
  EXPECT_EQ(SelectClient(".", 1, edict), std::nullopt);
}

TEST_F(ChooserTest, TheSelectedLineStandsOutFromTheList) {
  OnNextModal([&](const std::string& window) {
    std::string list = Listbox(window);
    ClickLine(list, 1);
#ifdef _WIN32
    // The system's own selection colours, as the person's theme has them.
    EXPECT_EQ(tcl().Call({list, "cget", "-selectbackground"}), "SystemHighlight");
    EXPECT_EQ(tcl().Call({list, "cget", "-selectforeground"}), "SystemHighlightText");
#else
    // Light text on a dark selection, where the list is dark on light.
    auto luminance = [](const std::vector<int>& rgb) {
      // The weights add up to 1000, so the result stays in the range of the colour parts, 0 to
      // 65535, and fits an int on the way.
      return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
    };
    int background = luminance(tk::testing::Rgb(tcl().Call({list, "cget", "-background"})));
    int selected = luminance(tk::testing::Rgb(tcl().Call({list, "cget", "-selectbackground"})));
    int selected_text = luminance(tk::testing::Rgb(tcl().Call({list, "cget", "-selectforeground"})));
    // The selection has to be darker than the list by over a third of the full range, and its text
    // lighter than the selection by over half.
    EXPECT_GT(background - selected, 65535 / 3);
    EXPECT_GT(selected_text - selected, 65535 / 2);
#endif
    SaveScreenshot(window, "client_chooser_selection");
    ClickButton(window, "Cancel");
  });
  EXPECT_FALSE(SelectClient(".", 1, edict).has_value());
}

TEST_F(ChooserTest, AnEmptyListNamesTheFolderAndAMissingFolderIsAnError) {
  fs::create_directories(drives.c() / "Empty");
  struct Case {
    const char* name;
    int protoflag;
    std::string hint;
  };
  const Case cases[] = {
      {"protocol mode", 1, "No clients with a protocol class in use in the client data folder C:\\Empty."},
      {"client mode", 0, "No clients in the client data folder C:\\Empty."},
  };
  Edict empty = edict;
  empty.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Empty"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    OnNextModal([&](const std::string& window) {
      std::vector<std::string> labels = FindWidgets(window, "Label");
      for (const std::string& label : labels)
        if (tcl().Call({"winfo", "viewable", label}) == "1") shown += tcl().Call({label, "cget", "-text"});
      if (c.protoflag) SaveScreenshot(window, "client_chooser_empty");
      ClickButton(window, "OK");
    });
    // OK on an empty list has no line to take and gives nothing.
    EXPECT_FALSE(SelectClient(".", c.protoflag, empty).has_value());
    EXPECT_EQ(shown, c.hint);
  }
  empty.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Velmora\\CLIENTS"));
  try {
    // No callback is set, because the error has to come instead of a dialog.
    SelectClient(".", 1, empty);
    ADD_FAILURE() << "no error for a missing data folder";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), NoDataFolderMessage("C:\\Velmora\\CLIENTS"));
  }
  // Looking for a missing folder must not create it or its parent.
  EXPECT_FALSE(fs::exists(drives.c() / "Velmora"));
}

// Adds three readable archives and a broken one to the data directory's clients. The archives
// differ in how the member is spelled ("client." and "CLIENT"), in whether there is a GUID, and in
// whether the code name equals the archive's name. The chooser reads the code name from the client
// file inside: odd.zip holds "odd one".
class ArchiveChooserTest : public ChooserTest {
 protected:
  void SetUp() override {
    ChooserTest::SetUp();
    ASSERT_TRUE(WriteZip(ArchiveDir() / "jdoe.zip",
                         {{"jdoe/client.", ClientText("jdoe", "John Quincy Doe", guid1)}}));
    ASSERT_TRUE(WriteZip(ArchiveDir() / "ab.zip", {{"ab/CLIENT", ClientText("Ab", "Ann Bell")}}));
    ASSERT_TRUE(WriteZip(ArchiveDir() / "odd.zip",
                         {{"odd/client.", ClientText("odd one", "Blank In Code")}}));
    // Not a ZIP file at all; the lists below show that it is passed over without stopping the
    // scan.
    testing::WriteHostFile(ArchiveDir() / "broken.zip", "not a zip");
  }
};

TEST_F(ArchiveChooserTest, ListsArchivedClientsUnderABusyWindowAndReturnsTheCodeName) {
  std::vector<std::string> shown;
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "title", window}), "Select client");
    EXPECT_EQ(tcl().Call({"wm", "geometry", window}), "800x510+0+25");
    std::string list = Listbox(window);
    shown = tcl().CallList({list, "get", 0, "end"});
    ClickLine(list, 2);
    ClickButton(window, "OK");
  });
  std::optional<ConfigDict> chosen = SelectArchiveClient(".", 1, edict);
  // The archives are read under the busy window, which comes before the dialog.
  EXPECT_EQ(mapped_, (std::vector<std::string>{"Busy...", "Select client"}));
  // Archive lines carry no class code, although protoflag is 1, and have two blanks after the code
  // name column.
  EXPECT_EQ(shown, (std::vector<std::string>{Pad("Ab", 32) + "  Ann Bell",
                                             Pad("jdoe", 32) + "  John Quincy Doe",
                                             Pad("odd one", 32) + "  Blank In Code"}));
  // The result holds the code name and nothing else from the archived file.
  ConfigDict expected;
  expected.Set("client.clientid", "odd one");  // the whole code name, blank included
  EXPECT_EQ(chosen, expected);
}

TEST_F(ArchiveChooserTest, DoubleClickCancelAndNoSelection) {
  OnNextModal([&](const std::string& window) { DoubleClickLine(Listbox(window), 1); });
  EXPECT_EQ(SelectArchiveClient(".", 1, edict)->Get("client.clientid"), "jdoe");
  OnNextModal([&](const std::string& window) { ClickButton(window, "OK"); });
  EXPECT_EQ(SelectArchiveClient(".", 1, edict), std::nullopt);
  OnNextModal([&](const std::string& window) {
    // A selected line must not count once Cancel is pressed.
    ClickLine(Listbox(window), 0);
    ClickButton(window, "Cancel");
  });
  EXPECT_EQ(SelectArchiveClient(".", 1, edict), std::nullopt);
  OnNextModal([&](const std::string& window) { CloseWindow(window); });
  EXPECT_EQ(SelectArchiveClient(".", 1, edict), std::nullopt);
}

TEST_F(ArchiveChooserTest, ScreenshotOfTheArchiveChooser) {
  SetMode("Masked");
  // Adds a client with letters outside ASCII in both the code name and the full name, to be seen
  // in the picture.
  ASSERT_TRUE(WriteZip(ArchiveDir() / "zoe.zip",
                       {{"zoe/client.", ClientText("zo\xC3\xAB", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m")}}));
  std::string png;
  OnNextModal([&](const std::string& window) {
    ClickLine(Listbox(window), 1);
    png = SaveScreenshot(window, "archive_chooser");
    ClickButton(window, "Cancel");
  });
  SelectArchiveClient(".", 1, edict);
  // The path comes from the callback, so this also shows that the dialog really opened.
  EXPECT_TRUE(fs::exists(png));
}

}  // namespace
}  // namespace velmora::clients
