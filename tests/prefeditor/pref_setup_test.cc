// The preference notebook: tabs in page-key order, limitations, results,
// bad schemas, saving at page changes, the pending error of a refused value
// at a tab click and at the close button, "Reset to stored" on a single
// page. Each editor runs in its own event loop; the test acts from the
// editor's announcement, with real clicks and keys.
#include "prefeditor/pref_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pickle/pickle.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "prefeditor/prefs_note.h"
#include "prefs/schema.h"
#include "prefs/schema_builders.h"
#include "prefeditor/page_test_support.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/widget.h"

namespace velmora::prefeditor {
namespace {

using testing::Notices;
using testing::Retype;
using testing::WatchedFileSystem;

using prefs::testing::Dict;
using prefs::testing::Entry;
using prefs::testing::Names;
using prefs::testing::T;
using tk::testing::ClickButton;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::SaveScreenshot;
using tk::testing::WaitUntil;


// Builds one schema page as a tuple of five fields: file name, tab name, the preference names in
// order, an empty dict, and a dict from name to entry. The names go in a separate list so that the
// order of `prefs_list` fixes the order of the rows. An empty `prefs_list` gives a page without
// rows.
Value Page(const std::string& file, const std::string& tab, std::vector<std::pair<std::string, Value>> prefs_list) {
  ValueVector order;
  Value allowed = Value::NewDict();
  for (const auto& [name, entry] : prefs_list) {
    order.push_back(T(name));
    allowed.DictSet(T(name), entry);
  }
  return Value::Tuple({T(file), T(tab), Value::List(std::move(order)), Value::NewDict(), allowed});
}

// Three pages, given out of key order: Paths (a path and a hex mask),
// Display (a title), "Sound [exit]" (a volume; the tab name is only text).
Value ThreePages() {
  // "VERSION" sits beside the page keys but is not a page: a schema holding nothing else counts as
  // having no pages.
  return Dict({{"VERSION", Value::Int(2)},
               {"03Sound", Page("sound.nin", "Sound [exit]", {{"Volume", Entry("integer", Value::Int(5), "Volume")}})},
               {"01Paths", Page("paths.nin", "Paths",
                                {{"Data dir", Entry("string", T("C:\\Data"), "Data directory")},
                                 {"Mask", Entry("hex", T("0x1"), "Trigger mask")}})},
               {"02Display", Page("display.nin", "Display", {{"Title", Entry("string", T("Hello"), "Title")}})}});
}

class PrefSetupTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    std::filesystem::create_directories(drives_.c() / "Prefs");
    top_ = tcl().NewPath(".", "prefs");
    tcl().Call({"toplevel", top_});
  }

  // Stores the schema as a real pickle, so that the editor goes through its own reading and
  // decoding instead of being handed a Value.
  void WriteSchema(const Value& schema) {
    drives_.Write("Prefs/schema.pkl", pickle::EncodeProtocol2(schema));
  }
  // Runs the editor over C:\Prefs\schema.pkl; `act` runs once it is shown.
  int Run(std::function<void()> act, PrefSetupArgs args = {}) {
    // These two fields are overwritten whatever the caller passed; the other arguments go through
    // as given. The callback has to be registered before PrefSetup(), which does not return until
    // the editor ends, and `act` must therefore close the editor itself.
    args.deffile = "schema.pkl";
    args.basepath = "C:\\Prefs";
    OnNextModal([&](const std::string& window) {
      EXPECT_EQ(window, top_);
      act();
    });
    return PrefSetup(top_, args);
  }

  std::string Notebook() { return FindWidgets(top_, "TNotebook").at(0); }
  std::vector<std::string> Tabs() {
    std::vector<std::string> names;
    for (const std::string& frame : tcl().CallList({Notebook(), "tabs"}))
      names.push_back(tcl().Call({Notebook(), "tab", frame, "-text"}));
    return names;
  }
  std::string CurrentTab() { return tcl().Call({Notebook(), "tab", "current", "-text"}); }
  // The widgets of Tk class `tk_class` on the page shown now.
  std::vector<std::string> Shown(const std::string& tk_class) {
    return FindWidgets(tcl().Call({Notebook(), "select"}), tk_class);
  }
  // Queues a real click on the tab named `tab`: it arrives through the
  // editor's event loop, so an error it raises goes to the editor's report.
  void QueueTabClick(const std::string& tab) {
    const std::string nb = Notebook();
    const std::vector<std::string> tabs = Tabs();
    const int index = static_cast<int>(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    const int width = std::stoi(tcl().Call({"winfo", "width", nb}));
    for (int y = 2; y < 40; y += 3)
      for (int x = 2; x < width; x += 3)
        if (tcl().Call({nb, "identify", "tab", x, y}) == std::to_string(index)) {
          tcl().Call({"event", "generate", nb, "<ButtonPress-1>", "-x", x, "-y", y, "-when", "tail"});
          tcl().Call({"event", "generate", nb, "<ButtonRelease-1>", "-x", x, "-y", y, "-when", "tail"});
          return;
        }
    ADD_FAILURE() << "no tab " << tab << " on screen";
  }
  void ClickTab(const std::string& tab) {
    QueueTabClick(tab);
    tcl().Update();
  }
  // The window manager's close request, through the event loop.
  void QueueCloseRequest() {
    tcl().Call({"after", 0, tcl().Call({"wm", "protocol", top_, "WM_DELETE_WINDOW"})});
  }
  // Queues the answer to the next message box: its text into `messages`.
  void ExpectMessage(std::vector<std::string>& messages, const std::string& screenshot = "") {
    OnNextModal([&messages, screenshot, this](const std::string& box) {
      messages.push_back(tcl().Call({tcl().WindowExists(box + ".msg") ? box + ".msg" : box + ".interior.message", "cget", "-text"}));
      if (!screenshot.empty()) SaveScreenshot(box, screenshot);
      PressButton(box, "OK");
    });
  }
  // The text of the message box that `queue` leads to, through the editor's
  // loop; "" when none appears. A second box fails the test (no answer).
  std::string ReportOf(const std::function<void()>& queue, const std::string& screenshot = "") {
    std::vector<std::string> messages;
    ExpectMessage(messages, screenshot);
    queue();
    if (!WaitUntil([&] { return !messages.empty(); })) return "";
    tcl().Update();
    return messages.front();
  }
  std::string File(const std::string& name) const { return drives_.Read("Prefs/" + name); }

  // Holds the temporary drives; C:\Prefs as the editor sees it is the folder Prefs under
  // drives_.c().
  velmora::testing::TempDrives drives_;
  std::string top_;
};

// Runs the same schema three times. The page with key "01Paths" is locked by a limitation under
// "Paths", while one under "01Paths" has no effect.
TEST_F(PrefSetupTest, TabsFollowThePageKeysAndLimitationsNameThePageWithoutItsDigits) {
  WriteSchema(ThreePages());
  struct Case {
    const char* name;
    Value limitations;
    bool locked;
  };
  const Case cases[] = {
      {"no limitations", Value(), false},
      {"limitation keyed Paths", Dict({{"Paths", Names({"Data dir"})}}), true},
      {"limitation keyed 01Paths", Dict({{"01Paths", Names({"Data dir"})}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = Run(
        [&] {
          // The schema lists the keys 03, 01, 02 and the tabs come out as 01, 02, 03. "[exit]"
          // must stay plain text: run as a Tcl command it would end the program.
          EXPECT_EQ(Tabs(), (std::vector<std::string>{"Paths", "Display", "Sound [exit]"}));
          EXPECT_EQ(CurrentTab(), "Paths");
          // The position is that of `geom`, although `fixedxy` gives (5, 5) as well.
          EXPECT_EQ(tk::Geometry(top_), "800x600+0+0");
          // The path is an entry unless locked, then text on gray90.
          EXPECT_EQ(Shown("Entry").size(), c.locked ? 0u : 1u);
          // Text and background must match on the same label; a gray label with other text does
          // not count.
          bool gray = false;
          for (const std::string& label : Shown("Label"))
            gray |= tcl().Call({label, "cget", "-text"}) == "C:\\Data" &&
                    tk::testing::Rgb(tcl().Call({label, "cget", "-background"})) == tk::testing::Rgb("gray90");
          EXPECT_EQ(gray, c.locked);
          // The notebook keeps 40 pixels free at either side.
          std::vector<std::string> pack = tcl().CallList({"pack", "info", Notebook()});
          // "pack info" returns a flat list of options and values, so the value follows one place
          // after "-padx". Were the option missing, at() would throw rather than read past the
          // end.
          EXPECT_EQ(pack.at(std::find(pack.begin(), pack.end(), "-padx") - pack.begin() + 1), "40");
          if (!c.locked) SaveScreenshot(top_, "pref_setup_paths");
          // Ends the editor's loop; without it Run() would not return.
          tk::testing::CloseWindow(top_);
        },
        {.geom = "800x600+0+0", .limitations = c.limitations, .fixedxy = Value::Tuple({Value::Int(5), Value::Int(5)})});
    EXPECT_EQ(result, kClosedWithWindow);
    EXPECT_TRUE(FindWidgets(top_, "TNotebook").empty());  // taken down on return
  }
}

// PrefSetup() is called directly here, because a schema that cannot be read returns a code at once
// and no window is announced for Run() to act on.
TEST_F(PrefSetupTest, SchemaThatCannotBeOpenedOrDecodedShowsNothing) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int result;
  };
  // The second case is the start of a pickled dict that breaks off after its first key, with
  // neither a value nor the closing stop mark. The empty file differs from the missing one: it
  // opens, but does not decode.
  const Case cases[] = {
      {"no schema file", [] {}, kSchemaNotOpened},
      {"not a pickle", [&] { drives_.Write("Prefs/schema.pkl", "(dp0\nS'01Paths'\np1\n"); }, kSchemaNotDecoded},
      {"empty file", [&] { drives_.Write("Prefs/schema.pkl", ""); }, kSchemaNotDecoded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that does not exist is no error, so this also works in the first round.
    std::filesystem::remove(drives_.c() / "Prefs" / "schema.pkl");
    c.make();
    EXPECT_EQ(PrefSetup(top_, {.deffile = "schema.pkl", .basepath = "C:\\Prefs"}), c.result);
    EXPECT_TRUE(tcl().CallList({"winfo", "children", top_}).empty());
  }
}

TEST_F(PrefSetupTest, MalformedSchemasAreRefusedBeforeAnyWindowIsBuilt) {
  // Page() gives five fields; this tuple has one fewer and the next one three more.
  ValueVector four = {T("a.nin"), T("A"), Names({}), Value::NewDict()};
  ValueVector eight = {T("b.nin"), T("B"), Names({}), Value::NewDict(), Value::NewDict(),
                       Value(),    Value(), Value()};
  struct Case {
    const char* name;
    Value schema;
    std::vector<std::string> named;  // what the error names
  };
  // "01Good" sorts before the faulty "02Four", so an editor that checked the pages one by one
  // while building them would already have touched g.nin. The last case has different keys and
  // files and clashes only in the tab name, so the error has to name both keys.
  const Case cases[] = {
      {"4 fields", Dict({{"01Good", Page("g.nin", "Good", {})}, {"02Four", Value::Tuple(four)}}),
       {"\"02Four\"", "4 fields"}},
      {"8 fields", Dict({{"01Eight", Value::Tuple(eight)}}), {"\"01Eight\"", "8 fields"}},
      {"one tab name twice",
       Dict({{"01Paths", Page("a.nin", "Paths", {})}, {"02More", Page("b.nin", "Paths", {})}}),
       {"\"01Paths\"", "\"02More\"", "\"Paths\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSchema(c.schema);
    // Caught by hand because the message is checked too. ADD_FAILURE does not leave the test, so
    // the checks after the handler run either way.
    try {
      PrefSetup(top_, {.deffile = "schema.pkl", .basepath = "C:\\Prefs"});
      ADD_FAILURE() << "no error";
    } catch (const prefs::SchemaError& e) {
      for (const std::string& part : c.named) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    EXPECT_TRUE(tcl().CallList({"winfo", "children", top_}).empty());
    EXPECT_FALSE(std::filesystem::exists(drives_.c() / "Prefs" / "g.nin"));  // no page was read
  }
}

TEST_F(PrefSetupTest, SchemaWithoutPagesSaysSoAndReturns) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  WriteSchema(Dict({{"VERSION", Value::Int(1)}}));
  std::vector<std::string> messages;
  // Run() would not do here: it expects the first announced window to be the editor, and this time
  // it is the message box.
  ExpectMessage(messages);
  EXPECT_EQ(PrefSetup(top_, {.deffile = "schema.pkl", .basepath = "C:\\Prefs"}), kClosedWithButton);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], NoPagesMessage("C:\\Prefs\\schema.pkl"));
  EXPECT_TRUE(tcl().CallList({"winfo", "children", top_}).empty());
}

// Tab goes through the page's fields, then its buttons, then the notebook's
// tabs, and round again; Shift+Tab the other way. Every stop is a widget a
// person sees the focus on: no stop is invisible.
TEST_F(PrefSetupTest, TabGoesThroughTheFieldsThenTheButtonsThenTheTabs) {
  WriteSchema(ThreePages());
  int result = Run([&] {
    const std::string nb = Notebook();
    // What each stop is, as a person would name it: a field by its row,
    // a button by its text.
    auto name = [&](const std::string& widget) -> std::string {
      if (widget == nb) return "tabs";
      const std::string cls = tcl().Call({"winfo", "class", widget});
      if (cls == "Button" || cls == "TButton") return tcl().Call({widget, "cget", "-text"});
      if (widget == Shown("Entry").at(0)) return "Data dir field";
      if (widget == Shown("TSpinbox").at(0)) return "Mask field";
      return cls + " " + widget;
    };
    auto stops = [&](const std::string& key) {
      std::vector<std::string> names;
      for (int i = 0; i < 7; ++i) {
        tk::testing::PressKey(tcl().Call({"focus"}), key);
        tcl().Update();
        const std::string focus = tcl().Call({"focus"});
        EXPECT_EQ(tcl().Call({"winfo", "viewable", focus}), "1") << focus;
        names.push_back(name(focus));
      }
      return names;
    };
    // The Paths page shows its scroll bar, which takes no stop.
    ASSERT_FALSE(Shown("Scrollbar").empty());
    tk::testing::FocusWindow(nb);
    EXPECT_EQ(stops("Tab"), (std::vector<std::string>{"Data dir field", "Mask field", "STORE settings",
                                                      "Reset to stored", "Close preferences window", "tabs",
                                                      "Data dir field"}));
    EXPECT_EQ(stops("Shift-Tab"), (std::vector<std::string>{"tabs", "Close preferences window", "Reset to stored",
                                                            "STORE settings", "Mask field", "Data dir field",
                                                            "tabs"}));
    // Keys typed ahead in one burst, all queued before the first is handled
    // (as from a fast typist on a busy computer): Control-Tab's new page is
    // laid out before the Tabs after it, which go through its fields.
    tk::testing::FocusWindow(nb);
    for (const char* key : {"<Control-Key-Tab>", "<Key-Tab>"})
      tcl().Call({"event", "generate", nb, key, "-when", "tail"});
    tcl().Update();
    EXPECT_EQ(CurrentTab(), "Display");
    EXPECT_EQ(tcl().Call({"focus"}), Shown("Entry").at(0)) << "typed-ahead Tabs did not reach the new page's fields";
    ClickButton(top_, "Close preferences window");
  });
  EXPECT_EQ(result, kClosedWithButton);
}

TEST_F(PrefSetupTest, LeavingATabRewritesItsFileAndShowsTheNoticeEvenUnchanged) {
  WriteSchema(ThreePages());
  WatchedFileSystem fs;
  // Must be in place before the editor starts, so that its writes pass through `fs`; declared
  // after `fs`, it is also taken away first.
  platform::ScopedFileSystem use(fs);
  int result = Run([&] {
    const std::string paths = File("paths.nin");
    // Opening the pages may already have written files; from here on only the tab click counts.
    fs.renames.clear();
    ClickTab("Display");
    EXPECT_EQ(CurrentTab(), "Display");
    EXPECT_GE(fs.renames["paths.nin"], 1);
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "Hello");
    // The file says the same, under a new time.
    auto body = [](const std::string& text) { return text.substr(text.find("\r\n#\r\n\r\n")); };
    // The text is compared from the end of its header on, because the header holds the time of
    // writing.
    EXPECT_EQ(body(File("paths.nin")), body(paths));
    // Shown() follows the current tab, so this is now the title on Display, not the path on Paths.
    Retype(Shown("Entry").at(0), "Bye");
    tk::testing::CloseWindow(top_);
  });
  EXPECT_EQ(result, kClosedWithWindow);
  EXPECT_NE(File("display.nin").find("Title = Bye"), std::string::npos) << File("display.nin");
}

TEST_F(PrefSetupTest, RefusedValueAtATabClickBringsThePageBackUntilCorrected) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  WriteSchema(ThreePages());
  int result = Run([&] {
    Retype(Shown("Entry").at(0), "D:\\New");
    Retype(Shown("TSpinbox").at(0), "0xZZ");
    // The click leaves Paths, which saves it, and the mask "0xZZ" is refused there.
    const std::string report = ReportOf([&] { QueueTabClick("Display"); }, "pref_setup_refused_hex");
    EXPECT_EQ(report.rfind("Invalid hex value", 0), 0u) << report;
    // The report is the plain message, without the Tcl call trace.
    EXPECT_EQ(report.find("while executing"), std::string::npos) << report;
    EXPECT_EQ(CurrentTab(), "Paths");
    const std::string display = tcl().CallList({Notebook(), "tabs"}).at(1);
    EXPECT_TRUE(FindWidgets(display, "Entry").empty());  // Display was never built
    // Any other tab leads back to Paths, with the text as typed.
    ClickTab("Sound [exit]");
    // No answer is queued for a message box this time, so going back to Paths has to happen
    // without a second report.
    EXPECT_EQ(CurrentTab(), "Paths");
    EXPECT_EQ(tcl().Call({Shown("TSpinbox").at(0), "get"}), "0xZZ");
    EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "D:\\New");
    EXPECT_TRUE(FindWidgets(tcl().CallList({Notebook(), "tabs"}).at(2), "TSpinbox").empty());
    // With a valid mask the same click goes through, and one press of the close button is then
    // enough.
    Retype(Shown("TSpinbox").at(0), "0x1F");
    ClickTab("Display");
    EXPECT_EQ(CurrentTab(), "Display");
    ClickButton(top_, "Close preferences window");
  });
  EXPECT_EQ(result, kClosedWithButton);
  EXPECT_NE(File("paths.nin").find("Mask = 0x1F"), std::string::npos) << File("paths.nin");
  // The blank in "Data dir" is written as an underscore in the file.
  EXPECT_NE(File("paths.nin").find("Data_dir = D:\\New"), std::string::npos) << File("paths.nin");
}

// A refused value does not stay behind in the store: once corrected, the
// preferences before it are written with it.
// A number field whose text is no number of its kind is refused like a
// bad hex text, never stored as 0: one report naming the row, the page
// again with the text as typed, the file as it was, no "Data STORED".
TEST_F(PrefSetupTest, NumberFieldThatIsNoNumberIsRefusedNotStoredAsZero) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  struct Case {
    std::string type;
    std::string typed;
    std::string report;  // its first line
    std::string corrected;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"integer", "3x", "Not a whole number: \"3x\"", "3", "Count = 3"},
      {"integer", "", "Not a whole number: the field is empty", "-4", "Count = -4"},
      {"integer", "1.5", "Not a whole number: \"1.5\"", "15", "Count = 15"},
      {"float", "1,5", "Not a number: \"1,5\"; the decimal point is \".\"", "2.0", "Count = 2.0"},
      {"float", "  ", "Not a number: the field is empty", "0", "Count = 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.typed);
    std::filesystem::remove(drives_.c() / "Prefs" / "count.nin");
    for (const std::string& notice : Notices()) tcl().Call({"destroy", notice});  // the last case's
    WriteSchema(Dict({{"01Count", Page("count.nin", "Count", {{"Count", Entry(c.type, c.type == "integer" ? Value::Int(7) : Value::Float(7.0), "Sessions per week")}})},
                      {"02Other", Page("other.nin", "Other", {{"Name", Entry("string", T("x"), "Name")}})}}));
    int result = Run([&] {
      const std::string before = File("count.nin");
      Retype(Shown("TSpinbox").at(0), c.typed);
      for (const bool at_store : {true, false}) {
        SCOPED_TRACE(at_store ? "STORE settings" : "tab click");
        const std::string store = tcl().Call({tk::testing::FindButton(top_, "STORE settings"), "cget", "-command"});
        const std::string report = ReportOf([&] {
          if (at_store) tcl().Call({"after", 0, store});
          else QueueTabClick("Other");
        }, c.typed == "3x" && at_store ? "pref_setup_refused_number" : "");
        EXPECT_EQ(report, c.report + "\nNot stored: Sessions per week");
        EXPECT_EQ(CurrentTab(), "Count");
        EXPECT_EQ(tcl().Call({Shown("TSpinbox").at(0), "get"}), c.typed);
        EXPECT_EQ(File("count.nin"), before);
        EXPECT_TRUE(Notices().empty());
      }
      // The next tab click ends the pending error on this page.
      ClickTab("Other");
      EXPECT_EQ(CurrentTab(), "Count");
      EXPECT_EQ(tcl().Call({Shown("TSpinbox").at(0), "get"}), c.typed);
      // The arrow keys still step a number; the corrected text is stored.
      Retype(Shown("TSpinbox").at(0), c.corrected);
      tk::testing::PressKey(Shown("TSpinbox").at(0), "Up");
      EXPECT_NE(tcl().Call({Shown("TSpinbox").at(0), "get"}), c.corrected);
      tk::testing::PressKey(Shown("TSpinbox").at(0), "Down");
      ClickTab("Other");
      EXPECT_EQ(CurrentTab(), "Other");
      ClickButton(top_, "Close preferences window");
    });
    EXPECT_EQ(result, kClosedWithButton);
    EXPECT_NE(File("count.nin").find(c.stored), std::string::npos) << File("count.nin");
  }
}

// A refused value does not stay behind in the store: once corrected, the
// preferences before it are written with it.
TEST_F(PrefSetupTest, RefusedValueAtStoreIsStoredOnceCorrected) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  WriteSchema(ThreePages());
  int result = Run([&] {
    Retype(Shown("Entry").at(0), "D:\\First");
    Retype(Shown("TSpinbox").at(0), "0xZZ");
    // The press goes through the editor's loop, as a person's does.
    const std::string store = tcl().Call({tk::testing::FindButton(top_, "STORE settings"), "cget", "-command"});
    const std::string report = ReportOf([&] { tcl().Call({"after", 0, store}); });
    EXPECT_EQ(report.rfind("Invalid hex value", 0), 0u) << report;
    // The path changes again after the refusal, so finding "D:\Second" in the file shows that the
    // save took the new text and not what was left from the first try.
    Retype(Shown("Entry").at(0), "D:\\Second");
    Retype(Shown("TSpinbox").at(0), "0x3C");
    ClickButton(top_, "STORE settings");
    EXPECT_NE(File("paths.nin").find("Data_dir = D:\\Second"), std::string::npos) << File("paths.nin");
    EXPECT_NE(File("paths.nin").find("Mask = 0x3C"), std::string::npos) << File("paths.nin");
    // Leaving the page shows that no error is pending any more; otherwise the click would lead
    // back to Paths.
    ClickTab("Sound [exit]");
    EXPECT_EQ(CurrentTab(), "Sound [exit]");
    ClickButton(top_, "Close preferences window");
  });
  EXPECT_EQ(result, kClosedWithButton);
}

TEST_F(PrefSetupTest, RefusedValueAtTheCloseButtonKeepsTheEditorOpenUntilClosedTwice) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  WriteSchema(ThreePages());
  // Set by the second callback. If the first press already ended the editor, that callback would
  // not run and the flag would stay false.
  bool second_press = false;
  int result = Run([&] {
    Retype(Shown("Entry").at(0), "D:\\Typed");
    Retype(Shown("TSpinbox").at(0), "0xQ");
    const std::string report = ReportOf([&] { QueueCloseRequest(); });
    EXPECT_EQ(report.rfind("Invalid hex value", 0), 0u) << report;
    // ASSERT leaves only this lambda, not the test; the steps below need the window.
    ASSERT_TRUE(tcl().WindowExists(top_));
    EXPECT_EQ(tcl().Call({Shown("TSpinbox").at(0), "get"}), "0xQ");
    Retype(Shown("TSpinbox").at(0), "0x2A");
    // The first press saves and ends the pending error; the editor stays
    // open, so its loop hands over the next announcement.
    ClickButton(top_, "Close preferences window");
    EXPECT_NE(File("paths.nin").find("Mask = 0x2A"), std::string::npos) << File("paths.nin");
    // Registered before the window is announced again, so that the rest runs from the editor's
    // loop after the first press has been dealt with.
    OnNextModal([&](const std::string&) {
      EXPECT_EQ(tcl().Call({Shown("TSpinbox").at(0), "get"}), "0x2A");
      EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "D:\\Typed");
      ClickButton(top_, "Close preferences window");
      second_press = true;
    });
    tk::AnnounceModal(top_);
  });
  EXPECT_TRUE(second_press);
  EXPECT_EQ(result, kClosedWithButton);
  EXPECT_NE(File("paths.nin").find("Data_dir = D:\\Typed"), std::string::npos) << File("paths.nin");
}

// A page without neighbours has no other tab to pass through when it is rebuilt. Reset must bring
// back the stored value without saving the typed one, and closing the window afterwards still
// saves.
TEST_F(PrefSetupTest, SinglePageResetThenCloseButtonSavesAndEndsWithMinusOne) {
  WriteSchema(Dict({{"01Only", Page("only.nin", "Only", {{"Name", Entry("string", T("jdoe"), "Name")}})}}));
  int result = Run([&] {
    const std::string stored = File("only.nin");
    Retype(Shown("Entry").at(0), "not wanted");
    ClickButton(top_, "Reset to stored");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"Only"});
    EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "jdoe");
    // The unchanged file and the missing notice together show that "not wanted" was not saved on
    // the way.
    EXPECT_EQ(File("only.nin"), stored);
    EXPECT_TRUE(Notices().empty());
    Retype(Shown("Entry").at(0), "anne");
    tk::testing::CloseWindow(top_);
  });
  EXPECT_EQ(result, kClosedWithWindow);
  EXPECT_NE(File("only.nin").find("Name = anne"), std::string::npos) << File("only.nin");
}

TEST_F(PrefSetupTest, PageFileThatCannotBeWrittenIsNamedOnceAndNothingIsLost) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  WriteSchema(ThreePages());
  WatchedFileSystem fs;
  platform::ScopedFileSystem use(fs);
  int result = Run([&] {
    const std::string before = File("paths.nin");
    Retype(Shown("Entry").at(0), "E:\\Kept");
    // Refusal starts only now, because opening the editor needs to write its page files.
    fs.refuse = true;
    const std::string report = ReportOf([&] { QueueTabClick("Display"); });
    EXPECT_NE(report.find("C:\\Prefs\\paths.nin"), std::string::npos) << report;
    EXPECT_EQ(CurrentTab(), "Paths");
    EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "E:\\Kept");
    EXPECT_EQ(File("paths.nin"), before);
    // Nothing is typed again after this: the second click has to store the text that survived the
    // failed one.
    fs.refuse = false;
    ClickTab("Display");
    EXPECT_EQ(CurrentTab(), "Display");
    ClickButton(top_, "Close preferences window");
  });
  EXPECT_EQ(result, kClosedWithButton);
  EXPECT_NE(File("paths.nin").find("Data_dir = E:\\Kept"), std::string::npos) << File("paths.nin");
}

// However long its tab names and pages, the editor fits the screen: its
// size is set once from the screen, a long tab name is shortened on its
// tab and stands whole on its page, a long page scrolls inside.
TEST_F(PrefSetupTest, TheEditorFitsTheScreenAndKeepsItsSizeAtTabChanges) {
  const std::string long_tab = std::string(60, 'T') + " " + std::string(439, 'u');  // 500 characters
  std::vector<std::pair<std::string, Value>> many;
  for (int i = 0; i < 150; ++i)
    many.emplace_back("Row " + std::to_string(i), Entry("string", T("value"), "Row number " + std::to_string(i)));
  WriteSchema(Dict({{"01Long", Page("long.nin", long_tab, {{"Name", Entry("string", T("x"), "Name")}})},
                    {"02Many", Page("many.nin", "Many", many)},
                    {"03Short", Page("short.nin", "Short", {{"Title", Entry("string", T("t"), "Title")}})}}));
  const int screen_w = tcl().CallInt({"winfo", "screenwidth", top_});
  const int screen_h = tcl().CallInt({"winfo", "screenheight", top_});
  int result = Run([&] {
    const std::string text = tcl().Call({Notebook(), "tab", 0, "-text"});
    EXPECT_EQ(text, std::string(40, 'T') + "\xE2\x80\xA6");
    // The whole name stands on its page.
    bool whole = false;
    for (const std::string& label : Shown("Label")) whole |= tcl().Call({label, "cget", "-text"}) == long_tab;
    EXPECT_TRUE(whole);
    SaveScreenshot(top_, "pref_setup_long_tab_name");
    std::vector<std::string> sizes;
    for (const char* tab : {"Many", "Short", "Many"}) {
      SCOPED_TRACE(tab);
      ClickTab(tab);
      ASSERT_EQ(CurrentTab(), tab);
      tcl().Update();
      const int w = tcl().CallInt({"winfo", "width", top_}), h = tcl().CallInt({"winfo", "height", top_});
      EXPECT_LE(w, screen_w);
      EXPECT_LE(h, screen_h);
      sizes.push_back(std::to_string(w) + "x" + std::to_string(h));
      // The buttons are on the screen.
      const std::string close = tk::testing::FindButton(top_, "Close preferences window");
      EXPECT_LE(tcl().CallInt({"winfo", "rooty", close}) + tcl().CallInt({"winfo", "height", close}), screen_h);
      EXPECT_LE(tcl().CallInt({"winfo", "rootx", close}) + tcl().CallInt({"winfo", "width", close}), screen_w);
      if (std::string(tab) == "Many" && sizes.size() == 1) SaveScreenshot(top_, "pref_setup_150_rows");
    }
    EXPECT_EQ(sizes, std::vector<std::string>(3, sizes.front()));
    ClickButton(top_, "Close preferences window");
  });
  EXPECT_EQ(result, kClosedWithButton);
}

// The window appears once, at its size: from its mapping on it keeps the
// geometry it was mapped at (Tk's first 200x200 never shows).
TEST_F(PrefSetupTest, TheEditorIsMappedOnceAtItsSize) {
  WriteSchema(ThreePages());
  std::vector<std::string> seen;  // the window's geometry at its map and every change after
  auto record = [&](const tk::Interp::Args& f) {
    if (f.at(0) != top_ || tcl().Call({"winfo", "ismapped", top_}) != "1") return;
    std::string now = tcl().Call({"wm", "geometry", top_});
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  };
  tk::Bind(top_, "<Map>", record, {"%W"}, true);
  tk::Bind(top_, "<Configure>", record, {"%W"}, true);
  int result = Run([&] {
    tcl().Update();
    ClickButton(top_, "Close preferences window");
  });
  EXPECT_EQ(result, kClosedWithButton);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
  EXPECT_NE(seen.front().rfind("200x200", 0), 0u) << seen.front();
}

// A preference folder that cannot be written is never a dead end: the
// first tab change says the page is unsaved and keeps it, the next one goes
// on; both close controls offer to close without saving or to stay.
TEST_F(PrefSetupTest, FolderThatCannotBeWrittenStillLetsThePersonMoveOnAndLeave) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  struct Case {
    std::string close;   // how the person closes the window
    std::string answer;  // the first answer to the question: "Stay" or Escape
    int result;
  };
  const std::vector<Case> cases = {
      {"Close preferences window", "Stay", kClosedWithButton},
      {"close control", "Escape", kClosedWithWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    WriteSchema(ThreePages());
    for (const std::string& notice : Notices()) tcl().Call({"destroy", notice});
    WatchedFileSystem fs;
    platform::ScopedFileSystem use(fs);
    std::vector<std::string> questions;
    int result = Run([&] {
      fs.refuse = true;
      fs.renames.clear();
      Retype(Shown("Entry").at(0), "E:\\Lost");
      const std::string report = ReportOf([&] { QueueTabClick("Display"); }, "pref_setup_cannot_write");
      EXPECT_EQ(report.rfind("Cannot write the preference file C:\\Prefs\\paths.nin", 0), 0u) << report;
      EXPECT_NE(report.find("The page \"Paths\" is not saved"), std::string::npos) << report;
      EXPECT_EQ(CurrentTab(), "Paths");
      EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "E:\\Lost");
      // Told once: the next click goes on, with no second message.
      ClickTab("Display");
      EXPECT_EQ(CurrentTab(), "Display");
      EXPECT_EQ(tcl().Call({Shown("Entry").at(0), "get"}), "Hello");
      auto close = [&] {
        if (c.close == "close control") QueueCloseRequest();
        else tcl().Call({"after", 0, tcl().Call({tk::testing::FindButton(top_, c.close), "cget", "-command"})});
      };
      auto answer = [&](const std::string& with, const std::string& screenshot) {
        OnNextModal([&, with, screenshot](const std::string& box) {
          questions.push_back(tcl().Call({"wm", "title", box}));
          if (!screenshot.empty()) SaveScreenshot(box, screenshot);
          if (with == "Escape") tk::testing::PressKey(box, "Escape");
          else PressButton(box, with);
        });
      };
      answer(c.answer, c.answer == "Stay" ? "pref_setup_close_without_saving" : "");
      close();
      ASSERT_TRUE(WaitUntil([&] { return questions.size() == 1; }));
      tcl().Update();
      EXPECT_TRUE(tcl().WindowExists(top_));
      EXPECT_EQ(CurrentTab(), "Display");
      answer("Close without saving", "");
      close();  // through the editor's loop, which then ends
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(questions, (std::vector<std::string>{"Preferences", "Preferences"}));
    EXPECT_EQ(fs.TotalRenames(), 0);  // nothing written anywhere
    EXPECT_EQ(File("paths.nin").find("Lost"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmora::prefeditor
