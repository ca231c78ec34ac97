// The preference page: one row per preference by type, show, the three
// buttons and their actions, the "Data STORED" notice and failed writes.
#include "prefeditor/prefs_note.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "prefs/errors.h"
#include "prefs/schema_builders.h"
#include "prefeditor/page_test_support.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/notebook.h"
#include "tk/widget.h"

namespace velmora::prefeditor {
namespace {

using testing::Notices;
using testing::Retype;
using testing::WatchedFileSystem;

using tk::testing::ClickButton;
using tk::testing::FindWidgets;
using tk::testing::FocusWindow;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::PressKey;
using tk::testing::SaveScreenshot;
using tk::testing::TypeText;
using tk::testing::WaitUntil;

// The page file as the editor names it. The temporary drives map C: to a real directory, so File()
// reads the same file as Prefs/page.nin.
const char kPath[] = "C:\\Prefs\\page.nin";

using prefs::testing::Dict;
using prefs::testing::Entry;
using prefs::testing::LockedEntry;
using prefs::testing::T;

// One preference of a test page.
struct Pref {
  // Serves both as the row's position in the store's order list and as its key among the allowed
  // values, so a name must not occur twice in one list.
  std::string name;
  Value entry;
};


// Gives each test a toplevel of its own with one frame to build a page in, over a page file on
// temporary drives. The page works on a store passed by reference, so tests declare the store
// first and the page after it; the page is then destroyed first.
class PrefsNoteTest : public tk::testing::GuiTest {
 protected:
  // The base class comes first because the Tcl calls need its interpreter. The Prefs directory has
  // to exist before a store is made, since constructing a store already writes page.nin.
  void SetUp() override {
    GuiTest::SetUp();
    std::filesystem::create_directories(drives_.c() / "Prefs");
    top_ = tcl().NewPath(".", "top");
    tcl().Call({"toplevel", top_});
    frame_ = top_ + ".page";
    tcl().Call({"frame", frame_, "-width", kPageWidth, "-height", kPageHeight});
    tcl().Call({"pack", frame_, "-fill", "both", "-expand", 1});
  }
  // Some tests install ReportEditorError, which answers an error with a message box. It is taken
  // out before the base class cleans up, so that nothing during teardown can wait for a person to
  // press OK.
  void TearDown() override {
    tcl().SetErrorReporter(nullptr);
    GuiTest::TearDown();
  }

  // A store over the page file holding `prefs` in their order.
  std::unique_ptr<prefs::UserPrefs> Store(const std::vector<Pref>& prefs_list, Value enums = Value()) {
    // The dictionary says what each preference is and the list says in which order the rows come;
    // both are filled from the same loop so that they name the same preferences.
    ValueVector order;
    Value allowed = Value::NewDict();
    for (const Pref& p : prefs_list) {
      order.push_back(T(p.name));
      allowed.DictSet(T(p.name), p.entry);
    }
    return std::make_unique<prefs::UserPrefs>(prefs::UserPrefsArgs{.filename = kPath,
                                                                   .withorder = Value::List(std::move(order)),
                                                                   .withallowedValues = allowed,
                                                                   .withenumValues = std::move(enums)});
  }
  // Builds the page over `store`, shows the values and the window.
  std::unique_ptr<PrefsNote> Page(prefs::UserPrefs& store, PrefsNoteOptions options = {}) {
    // Construction builds the rows and show() puts the store's values into them. The wait and the
    // update come last so that real clicks and keys sent by the tests meet widgets that are
    // already on screen.
    auto page = std::make_unique<PrefsNote>(frame_, store, std::move(options));
    page->show();
    tk::WaitViewable(top_);
    tcl().Update();
    return page;
  }
  // The first widget of Tk class `tk_class` in `name`'s row.
  std::string Widget(PrefsNote& page, const std::string& name, const std::string& tk_class) {
    // Gives "" when the row has no widget of that class. EveryRowTypeGetsItsWidgetAndVariableKind
    // relies on this to detect a wrong widget; the other callers expect a match and pass the path
    // straight on to Tk.
    std::vector<std::string> found = FindWidgets(page.component(name).path(), tk_class);
    return found.empty() ? "" : found.front();
  }
  std::string File() const { return drives_.Read("Prefs/page.nin"); }
  // Queues a click on the button `text` of the test window: it arrives
  // through the event loop, as a person's does, so an error it raises goes
  // to the loop's report.
  void QueueClick(const std::string& text) {
    // A failed assertion here returns from this helper alone, not from the test. The caller
    // notices through its own wait for the message box, which then runs out.
    std::string button = tk::testing::FindButton(top_, text);
    ASSERT_NE(button, "");
    // Tk's button runs its command on release only if the pointer has entered it and the press
    // came first, so all three events are needed in this order. With "-when tail" they are queued,
    // and nothing happens until the event loop runs.
    for (const char* event : {"<Enter>", "<ButtonPress-1>", "<ButtonRelease-1>"})
      tcl().Call({"event", "generate", button, event, "-x", 5, "-y", 5, "-when", "tail"});
  }

  velmora::testing::TempDrives drives_;
  std::string top_;
  std::string frame_;
};

// The position in the tuple matters as well as the text: a stored whole number counts from 0, so 2
// means "high".
Value LevelEnums() { return Dict({{"Level", Value::Tuple({T("low"), T("mid"), T("high")})}}); }

// A page with every kind of row.
std::vector<Pref> EveryRowType() {
  // Sixteen rows, locked and unlocked. "Locked mask" holds "zz", which is no hex number, to show
  // that a locked row is carried as plain text. A row added here also needs a case in
  // EveryRowTypeGetsItsWidgetAndVariableKind, which compares the counts.
  return {
      {"Heading", LockedEntry("title", T("unused"), "Paths and files")},
      {"Install", LockedEntry("string", T("C:\\Velmora"), "Installation")},
      {"Locked mask", LockedEntry("hex", T("zz"), "Locked mask")},
      {"Locked notes", LockedEntry("text", T("a|b"), "Locked notes")},
      {"Sound", Entry("boolean", Value::Int(1), "Sound on")},
      {"Level", Entry("enum", T("mid"), "Level\nof detail")},
      {"Count", Entry("integer", Value::Int(5), "Count")},
      {"Mask", Entry("hex", T("0x1F"), "Mask")},
      {"Gain", Entry("float", Value::Float(2.5), "Gain")},
      {"Pen", Entry("color", T("red"), "Pen colour")},
      {"Back", Entry("hexcolor", T("0x00ff00"), "Background")},
      {"Notes", Entry("text", T("first|second"), "Notes")},
      {"Title font", Entry("font", T("('helvetica', 12, 'bold')"), "Title font")},
      {"Name", Entry("string", T("jdoe"), "Name")},
      {"Secret", Entry("password", T("abc"), "Password")},
      {"Open title", Entry("title", T("plain"), "Unlocked title")},
  };
}

// Goes through the page row by row: the widget that the type leads to, the kind of variable behind
// it and the text in that variable. An unlocked "title" gets an ordinary entry, while a locked one
// becomes a heading.
TEST_F(PrefsNoteTest, EveryRowTypeGetsItsWidgetAndVariableKind) {
  auto store = Store(EveryRowType(), LevelEnums());
  auto page = Page(*store);
  struct Case {
    std::string name;
    std::string tk_class;  // the editing widget's class inside the row
    VariableKind kind;
    std::string variable;  // its content after show()
  };
  const std::vector<Case> cases = {
      {"Heading", "Label", VariableKind::kText, "unused"},
      {"Install", "Label", VariableKind::kText, "C:\\Velmora"},
      {"Locked mask", "Label", VariableKind::kText, "zz"},
      {"Locked notes", "Label", VariableKind::kText, "a|b"},
      {"Sound", "Checkbutton", VariableKind::kBoolean, "1"},
      {"Level", "TMenubutton", VariableKind::kText, "mid"},
      {"Count", "TSpinbox", VariableKind::kInteger, "5"},
      {"Mask", "TSpinbox", VariableKind::kText, "0x1F"},
      {"Gain", "TSpinbox", VariableKind::kReal, "2.5"},
      {"Pen", "Button", VariableKind::kText, "red"},
      {"Back", "Button", VariableKind::kText, "0x00ff00"},
      {"Notes", "Text", VariableKind::kText, "first|second"},
      {"Title font", "Button", VariableKind::kText, "('helvetica', 12, 'bold')"},
      {"Name", "Entry", VariableKind::kText, "jdoe"},
      {"Secret", "Entry", VariableKind::kText, "abc"},
      {"Open title", "Entry", VariableKind::kText, "plain"},
  };
  // Asserted before the loop so that a row without a case, or a case without a row, is caught here
  // and not by a failing map lookup.
  ASSERT_EQ(page->_entry_fields().size(), cases.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page->variable_kind(c.name), c.kind);
    // The text form is compared for every kind, so the integer 5 reads "5" and the float 2.5 reads
    // "2.5".
    EXPECT_EQ(page->_variables().at(c.name)->GetText(), c.variable);
    EXPECT_NE(Widget(*page, c.name, c.tk_class), "");
    EXPECT_EQ(page->_entry_fields().at(c.name), &page->component(c.name));
  }
  // The heading shows only its comment, in a ridged box; locked values on gray90.
  auto contents = [&](const std::string& name) { return page->component(name).interior() + ".contents"; };
  EXPECT_EQ(tcl().Call({page->component("Heading").path(), "cget", "-relief"}), "ridge");
  // The heading's variable does hold "unused", as the case above checks, but its label is neither
  // given that text nor linked to the variable, so the value stays off the screen.
  EXPECT_EQ(tcl().Call({contents("Heading"), "cget", "-text"}), "");
  EXPECT_EQ(tcl().Call({contents("Heading"), "cget", "-textvariable"}), "");
  for (const char* locked : {"Install", "Locked mask", "Locked notes"}) {
    SCOPED_TRACE(locked);
    EXPECT_EQ(tcl().Call({contents(locked), "cget", "-background"}), "gray90");
    // The label follows the variable by name, so the locked value is shown through the same
    // variable that is assigned back on saving.
    EXPECT_EQ(tcl().Call({contents(locked), "cget", "-textvariable"}), page->_variables().at(locked)->name());
  }
  // The text area shows the bar as a line break; the password entry shows stars.
  EXPECT_EQ(tcl().Call({Widget(*page, "Notes", "Text"), "get", "1.0", "end-1c"}), "first\nsecond");
  EXPECT_EQ(tcl().Call({Widget(*page, "Secret", "Entry"), "cget", "-show"}), "*");
  EXPECT_EQ(tcl().Call({Widget(*page, "Name", "Entry"), "cget", "-show"}), "");
  // All values start in one column.
  std::string x = tcl().Call({"winfo", "x", page->component("Name").interior()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "Heading") continue;  // inside its border
    EXPECT_EQ(tcl().Call({"winfo", "x", page->component(c.name).interior()}), x);
  }
  // The buttons, in order, under the rows.
  EXPECT_EQ(page->sbuttons().names(),
            (std::vector<std::string>{"STORE settings", "Reset to stored", "Close preferences window"}));
  SaveScreenshot(top_, "prefs_note_every_row_type");
}

// Types into the rows with real keys, presses the button and compares what the store then holds,
// including the Tcl-independent type of each value: an Int, a Float or text.
TEST_F(PrefsNoteTest, StoreAssignsWhatThePersonEntered) {
  auto store = Store(EveryRowType(), LevelEnums());
  auto page = Page(*store);
  struct Case {
    std::string name;
    std::string typed;  // into the row's entry or counter; "" clears it
    Value expected;
  };
  // Blanks around a number or a hex text are dropped, so " 12 " becomes 12 and " 0xff " becomes
  // "0xff". Text with brackets, a dollar sign and an open brace has to arrive unchanged, not be
  // run or split as Tcl.
  const std::vector<Case> cases = {
      {"Count", " 12 ", Value::Int(12)},
      {"Gain", "-2.5", Value::Float(-2.5)},
      {"Mask", " 0xff ", T("0xff")},
      {"Name", "[exit] $x {y", T("[exit] $x {y")},
      {"Secret", "xyz", T("xyz")},
  };
  for (const Case& c : cases) {
    std::string field = Widget(*page, c.name, c.name == "Name" || c.name == "Secret" ? "Entry" : "TSpinbox");
    Retype(field, c.typed);
  }
  // Two blank lines added at the end of the text area are dropped.
  std::string notes = Widget(*page, "Notes", "Text");
  FocusWindow(notes);
  // Moves the insertion point behind "second". After the blank and the two returns the area holds
  // "first", "second " and empty lines; the store must end up with "first\nsecond", so the
  // trailing blank goes too.
  PressKey(notes, "Control-End");
  TypeText(notes, " ");
  PressKey(notes, "Return");
  PressKey(notes, "Return");
  // The check box, switched off by a key.
  std::string check = Widget(*page, "Sound", "Checkbutton");
  FocusWindow(check);
  PressKey(check, "space");
  ClickButton(top_, "STORE settings");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store->Get(c.name), c.expected);
  }
  EXPECT_EQ(store->Get("Notes"), T("first\nsecond"));
  // The check box started at 1 and one press of the space bar turned it off. The value is stored
  // as the whole number 0.
  EXPECT_EQ(store->Get("Sound"), Value::Int(0));
  // The same notes have two forms: a line break in the store, a bar in the file, where a
  // preference has to stay on one line ending in CR LF.
  EXPECT_NE(File().find("first|second\r\n"), std::string::npos);
  // Locked rows are assigned back unchanged, as text.
  EXPECT_EQ(store->Get("Install"), T("C:\\Velmora"));
  EXPECT_EQ(store->Get("Locked mask"), T("zz"));
  EXPECT_EQ(store->Get("Locked notes"), T("a|b"));
  // The password field showed stars while its variable held the text.
  EXPECT_EQ(page->_variables().at("Secret")->GetText(), "xyz");
}

// What the menu button shows and what saving assigns can differ. A value that matches no entry is
// shown as the first one, yet it is not replaced by it unless the person picks something.
TEST_F(PrefsNoteTest, EnumMenuShowsTheEntryTheValueNames) {
  struct Case {
    std::string what;
    Value stored;
    std::string shown;
    Value assigned;
  };
  // Number 2 picks the third entry, so "high" is shown and assigned. Number 7 is past the three
  // entries: "low" is shown, but saving assigns the text "7". "other" likewise stays "other"
  // behind a shown "low".
  const std::vector<Case> cases = {
      {"listed entry", T("mid"), "mid", T("mid")},
      {"whole number 2", Value::Int(2), "high", T("high")},
      {"not listed", T("other"), "low", T("other")},
      {"number out of range", Value::Int(7), "low", T("7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every store here uses the same file. Without the removal, a case would start from the value
    // saved by the case before it instead of from its own.
    std::filesystem::remove(drives_.c() / "Prefs" / "page.nin");
    auto store = Store({{"Level", Entry("enum", c.stored, "Level")}}, LevelEnums());
    auto page = Page(*store);
    std::string menu = Widget(*page, "Level", "TMenubutton");
    EXPECT_EQ(tcl().Call({menu, "cget", "-text"}), c.shown);
    page->command("Save");
    EXPECT_EQ(store->Get("Level"), c.assigned);
  }
}

TEST_F(PrefsNoteTest, EnumEntryPickedFromTheMenuIsAssigned) {
  VELMORA_SKIP_WHERE_MENUS_ARE_NATIVE();
  auto store = Store({{"Level", Entry("enum", T("low"), "Level")}}, LevelEnums());
  auto page = Page(*store);
  std::string menubutton = Widget(*page, "Level", "TMenubutton");
  // The posted menu is a separate widget from the button. The keys that choose an entry go to it,
  // so its path is needed.
  std::string menu = tcl().Call({menubutton, "cget", "-menu"});
  FocusWindow(menubutton);
  PressKey(menubutton, "space");
  // The menu has to be on screen before it gets Down and Return; sent earlier, the keys could miss
  // it.
  ASSERT_TRUE(WaitUntil([&] { return tcl().Call({"winfo", "viewable", menu}) == "1"; }));
  PressKey(menu, "Down");  // from the first entry to the second
  PressKey(menu, "Return");
  // Picking an entry changes the row's variable at once; the store gets the value with the Save
  // that follows.
  EXPECT_EQ(page->_variables().at("Level")->GetText(), "mid");
  page->command("Save");
  EXPECT_EQ(store->Get("Level"), T("mid"));
}

// Counts file replacements by their renames: one for each of the sixteen preferences, so 16 after
// the first press and 32 after the second. The save command and the notice come once per press,
// not once per preference.
TEST_F(PrefsNoteTest, StoreWritesOncePerPreferenceAndShowsANoticePerPress) {
  auto store = Store(EveryRowType(), LevelEnums());
  // Put in place after the store was built, so that the write made by its construction is not
  // counted.
  WatchedFileSystem fs;
  platform::ScopedFileSystem use(fs);
  int saved = 0;
  auto page = Page(*store, {.savecommand = [&](prefs::UserPrefs& s) {
                              EXPECT_EQ(&s, store.get());
                              ++saved;
                            }});
  tcl().Call({"wm", "geometry", top_, "+380+260"});  // the notice does not follow the page
  // Moving a window takes effect only when the window manager has handled it. A root position
  // other than 0 shows that it has, so the notice's own position is tested against a page that
  // really stands elsewhere.
  ASSERT_TRUE(WaitUntil([&] { return tcl().Call({"winfo", "rootx", top_}) != "0"; }));
  ClickButton(top_, "STORE settings");
  EXPECT_EQ(fs.TotalRenames(), static_cast<int>(EveryRowType().size()));
  ClickButton(top_, "STORE settings");
  EXPECT_EQ(fs.TotalRenames(), 2 * static_cast<int>(EveryRowType().size()));
  EXPECT_EQ(saved, 2);
  std::vector<std::string> notices = Notices();
  // Both presses must come within the two seconds that a notice stays up. The second press adds a
  // notice and does not reuse the first.
  ASSERT_EQ(notices.size(), 2u);
  for (const std::string& notice : notices) {
    SCOPED_TRACE(notice);
    ASSERT_TRUE(WaitUntil([&] { return tcl().Call({"winfo", "viewable", notice}) == "1"; }));
    EXPECT_EQ(tk::Geometry(notice), "200x150+200+200");
    std::string message = FindWidgets(notice, "Message").at(0);
    EXPECT_EQ(tcl().Call({message, "cget", "-text"}), "Data STORED");
    EXPECT_EQ(tcl().Call({message, "cget", "-relief"}), "groove");
  }
  SaveScreenshot(notices.back(), "prefs_note_stored_notice");  // the one on top
  // Gone after two seconds (the deadline only bounds a broken test).
  EXPECT_TRUE(WaitUntil([&] { return Notices().empty(); }, 10000));
}

// Preferences are assigned in order and the first refused one ends the saving. Name comes before
// the bad Mask and is already "b"; Count comes after it and stays 1 although 9 was typed. Neither
// the save command nor the notice follows.
TEST_F(PrefsNoteTest, RefusedValueStopsStoreAtThatPreference) {
  auto store = Store({{"Name", Entry("string", T("a"), "Name")},
                      {"Mask", Entry("hex", T("0x1"), "Mask")},
                      {"Count", Entry("integer", Value::Int(1), "Count")}});
  int saved = 0;
  auto page = Page(*store, {.savecommand = [&](prefs::UserPrefs&) { ++saved; }});
  Retype(Widget(*page, "Name", "Entry"), "b");
  Retype(Widget(*page, "Mask", "TSpinbox"), "xyz");
  Retype(Widget(*page, "Count", "TSpinbox"), "9");
  // Calling the action directly lets the exception reach the test. From a queued click it would go
  // to the event loop's error reporter instead.
  EXPECT_THROW(page->command("Save"), prefs::ValueError);
  EXPECT_EQ(store->Get("Name"), T("b"));
  EXPECT_EQ(store->Get("Count"), Value::Int(1));
  EXPECT_EQ(saved, 0);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(tcl().Call({Widget(*page, "Mask", "TSpinbox"), "get"}), "xyz");
}

// The same refusal as a person meets it: the click goes through the event loop, and the error
// comes back as a message box.
TEST_F(PrefsNoteTest, RefusedValueIsReportedInAMessageBoxAndCanBeCorrected) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  auto store = Store({{"Mask", Entry("hex", T("0x1"), "Mask")}});
  auto page = Page(*store);
  tcl().SetErrorReporter(ReportEditorError);
  std::string mask = Widget(*page, "Mask", "TSpinbox");
  Retype(mask, "0xZZ");
  std::vector<std::string> messages;
  // The answer has to be registered before the click is queued, because the box holds up the
  // program until someone presses OK.
  OnNextModal([&](const std::string& box) {
    // The message label has a different path depending on which kind of box is in use, so the
    // first path is tried before falling back to the second.
    messages.push_back(tcl().Call({tcl().WindowExists(box + ".msg") ? box + ".msg" : box + ".interior.message", "cget", "-text"}));
    SaveScreenshot(box, "prefs_note_refused_value_report");
    PressButton(box, "OK");
  });
  QueueClick("STORE settings");
  ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }));
  // Lets anything still queued run, so that a second box for the same error would show itself
  // before the count is checked.
  tcl().Update();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Invalid hex value", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("Not stored: Mask"), std::string::npos) << messages[0];
  // "while executing" is how Tcl's own error trace begins its lines; the person should get the
  // reason without that trace.
  EXPECT_EQ(messages[0].find("while executing"), std::string::npos) << messages[0];
  EXPECT_EQ(tcl().Call({mask, "get"}), "0xZZ");
  Retype(mask, "0xAB");
  ClickButton(top_, "STORE settings");
  EXPECT_EQ(store->Get("Mask"), T("0xAB"));
  EXPECT_NE(File().find("0xAB"), std::string::npos);
}

TEST_F(PrefsNoteTest, LongAndScriptLikeValuesAreShownAsText) {
#ifdef _WIN32
  // Tk's Windows entry measures its text through GDI again and again: under
  // Wine 100,000 characters take minutes.
  const std::string long_text(4000, 'x');
#else
  const std::string long_text(100000, 'x');
#endif
  // If this were evaluated as Tcl, [exit] would end the process, $x would ask for an unset
  // variable and the open brace would leave the script incomplete. It serves as a value and as a
  // comment, so both ways to the screen are covered.
  const std::string script = "[exit] $x {y";
  auto store = Store({{"Long", Entry("string", T(long_text), "Long")},
                      {"Script", Entry("string", T(script), script)},
                      {"Locked", LockedEntry("string", T(script), "Locked")},
                      {"Notes", Entry("text", T(script), "Notes")}});
  auto page = Page(*store);
  EXPECT_EQ(tcl().Call({Widget(*page, "Long", "Entry"), "get"}), long_text);
  EXPECT_EQ(tcl().Call({Widget(*page, "Script", "Entry"), "get"}), script);
  EXPECT_EQ(tcl().Call({page->component("Script").label(), "cget", "-text"}), script);
  EXPECT_EQ(page->_variables().at("Locked")->GetText(), script);
  EXPECT_EQ(tcl().Call({Widget(*page, "Notes", "Text"), "get", "1.0", "end-1c"}), script);
  // Saving untouched rows has to give back exactly what was shown, without cutting the long text
  // or changing the script-like one.
  page->command("Save");
  EXPECT_EQ(store->Get("Long"), T(long_text));
  EXPECT_EQ(store->Get("Script"), T(script));
  EXPECT_EQ(store->Get("Notes"), T(script));
}

// Two rows are changed, yet one message appears, as saving stops at the first failed write. File,
// typed text and notices are then compared with the state before the press.
TEST_F(PrefsNoteTest, UnwritableFileShowsOneMessageAndKeepsTheEntries) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  auto store = Store({{"Name", Entry("string", T("jdoe"), "Name")},
                      {"Count", Entry("integer", Value::Int(1), "Count")}});
  // The store's construction has already written the file, so there is something on disk that a
  // failed write could damage.
  const std::string before = File();
  ASSERT_NE(before, "");
  WatchedFileSystem fs;
  platform::ScopedFileSystem use(fs);
  auto page = Page(*store);
  tcl().SetErrorReporter(ReportEditorError);
  std::string name = Widget(*page, "Name", "Entry");
  Retype(name, "mary");
  Retype(Widget(*page, "Count", "TSpinbox"), "4");
  // Refusal starts only after the page is built and the text typed, so the press on the button is
  // what meets it.
  fs.refuse = true;
  std::vector<std::string> messages;
  OnNextModal([&](const std::string& box) {
    messages.push_back(tcl().Call({tcl().WindowExists(box + ".msg") ? box + ".msg" : box + ".interior.message", "cget", "-text"}));
    PressButton(box, "OK");
  });
  QueueClick("STORE settings");
  ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }));
  tcl().Update();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("C:\\Prefs\\page.nin"), std::string::npos) << messages[0];
  // The person is told the name of the preference file, not that of a temporary file used for
  // writing it.
  EXPECT_EQ(messages[0].find(".tmp"), std::string::npos) << messages[0];
  EXPECT_EQ(tcl().Call({name, "get"}), "mary");
  EXPECT_EQ(tcl().Call({Widget(*page, "Count", "TSpinbox"), "get"}), "4");
  EXPECT_EQ(File(), before);
  EXPECT_TRUE(Notices().empty());
  // Once the file can be written again, the same entries are stored.
  fs.refuse = false;
  ClickButton(top_, "STORE settings");
  // Nothing is retyped between the two presses: the second one succeeds with the text that the
  // page kept through the failure.
  EXPECT_EQ(store->Get("Name"), T("mary"));
  EXPECT_EQ(store->Get("Count"), Value::Int(4));
}

// Builds a second page in the same frame while the first object still exists. What was typed into
// the first was not stored, so the second starts again from the store's "jdoe".
TEST_F(PrefsNoteTest, BuildingAgainReplacesTheOldRowsAndTakesTheStoresValues) {
  auto store = Store({{"Name", Entry("string", T("jdoe"), "Name")}});
  auto first = Page(*store);
  Retype(Widget(*first, "Name", "Entry"), "typed, not stored");
  auto second = Page(*store);
  // The frame must hold just the new page's two parts. The buttons come first in the packing
  // order, and Tk's packer gives space in that order, so they keep theirs when the window gets
  // small.
  EXPECT_EQ(tcl().CallList({"pack", "slaves", frame_}),
            (std::vector<std::string>{second->sbuttons().path(), second->scrolledframe().path()}));
  EXPECT_EQ(tcl().Call({Widget(*second, "Name", "Entry"), "get"}), "jdoe");
}

// Pages in a notebook whose hooks build a page at each raise and save it
// at each lower, for the buttons that move through the notebook.
class PrefsNoteInNotebookTest : public PrefsNoteTest {
 protected:
  // The notebook takes the place of the plain frame from the base fixture. Pages are added only
  // once nb_ is set, because Raise goes through it. When this returns a page has been raised, so
  // page_ can be used.
  void Build(const std::vector<std::string>& names) {
    nb_ = std::make_unique<tk::Notebook>(top_, tk::NotebookHooks{
                                                   .lower = [this](const std::string& name) { Lower(name); },
                                                   .raise = [this](const std::string& name) { Raise(name); }});
    tcl().Call({"pack", "forget", frame_});
    tcl().Call({"pack", nb_->path(), "-fill", "both", "-expand", 1});
    for (const std::string& name : names) nb_->Add(name, kPageWidth, kPageHeight);
    tk::WaitViewable(top_);
    tcl().Update();
  }
  // FileOf gives the name the store uses and DiskFile reads the same file from the temporary
  // drive: page "one" is C:\Prefs\one.nin in the first and Prefs/one.nin in the second.
  static std::string FileOf(const std::string& name) { return "C:\\Prefs\\" + name + ".nin"; }
  std::string DiskFile(const std::string& name) const { return drives_.Read("Prefs/" + name + ".nin"); }
  // Builds the page anew from its file each time, so text that was typed but not saved is gone
  // afterwards. The buttons come back here too, through the raise command in recall.
  void Raise(const std::string& name) {
    // A set Cancel makes Lower leave without saving. It lasts for one move: clearing it here means
    // that the next lower saves again.
    ddict_.Cancel.reset();
    ++raises_[name];
    auto store = std::make_unique<prefs::UserPrefs>(prefs::UserPrefsArgs{
        .filename = FileOf(name),
        .withorder = Value::List({T("Name")}),
        .withallowedValues = Dict({{"Name", Entry("string", T("jdoe"), "Name")}})});
    auto page = std::make_unique<PrefsNote>(nb_->Page(name), *store);
    page->show();
    // Gives the buttons what they need to act on the notebook. These are plain pointers into the
    // fixture, which therefore has to outlive the page.
    page->recall = {.raisecmd = [this](tk::Notebook&, EditorState&, const std::string& n) { Raise(n); },
                    .nb = nb_.get(), .ddict = &ddict_, .pagename = name};
    page_ = std::move(page);  // the old page goes before its store
    store_ = std::move(store);
  }
  // Just one page exists at a time, so the name is not needed. If saving throws, the two resets
  // are not reached, and page and store stay with the typed text.
  void Lower(const std::string&) {
    if (ddict_.Cancel || !page_) return;
    page_->command("Save");
    // The page goes before the store that it refers to.
    page_.reset();
    store_.reset();
  }
  // Looked up afresh at every call, because each raise replaces the widgets and a path kept from
  // before may belong to a page that is gone.
  std::string NameEntry() { return Widget(*page_, "Name", "Entry"); }

  // Members are destroyed from the last to the first, so the page goes before its store, and both
  // before the notebook and the editor state that the page points to.
  EditorState ddict_;
  std::unique_ptr<tk::Notebook> nb_;
  std::unique_ptr<prefs::UserPrefs> store_;
  std::unique_ptr<PrefsNote> page_;
  std::map<std::string, int> raises_;
};

// Run once with a single page, where there is no other tab to move through, and once on the second
// of two. In both the page is raised exactly once more, shows the file's value and leaves the file
// as it was.
TEST_F(PrefsNoteInNotebookTest, ResetToStoredRebuildsThePageFromItsFile) {
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"one"}, std::vector<std::string>{"first", "second"}}) {
    const std::string& name = names.back();
    SCOPED_TRACE(name);
    Build(names);
    // Building the notebook shows its first page, so for two names the second has to be selected.
    // That lowers "first", which may put up a notice of its own before the reset.
    if (nb_->Current() != name) nb_->SelectPage(name);
    const std::string before = DiskFile(name);
    ASSERT_NE(before, "");
    Retype(NameEntry(), "not wanted");
    const int raises = raises_[name];
    // Notices already up may time out meanwhile; none may be added.
    const std::vector<std::string> notices = Notices();
    ClickButton(top_, "Reset to stored");
    tcl().Update();
    EXPECT_EQ(nb_->Current(), name);
    EXPECT_EQ(nb_->PageNames(), names);
    EXPECT_EQ(raises_[name], raises + 1);
    EXPECT_EQ(tcl().Call({NameEntry(), "get"}), "jdoe");
    EXPECT_EQ(DiskFile(name), before);
    for (const std::string& notice : Notices())  // nothing was saved on the way
      EXPECT_NE(std::find(notices.begin(), notices.end(), notice), notices.end()) << notice;
    EXPECT_FALSE(ddict_.Cancel.has_value());
    // The page is taken away before the notebook. Should removing the notebook call Lower, it
    // finds no page and writes nothing.
    page_.reset();
    store_.reset();
    nb_.reset();
  }
}

// Closing saves in either case; the pending error decides what comes next. With one, the page is
// raised again and waitvar stays 1; without one, waitvar becomes 0, which ends the editor.
TEST_F(PrefsNoteInNotebookTest, CloseSavesThenEndsOrReturnsToThePendingErrorPage) {
  Build({"only"});
  Retype(NameEntry(), "mary");
  ddict_.errorpend.emplace("only", nullptr);
  const int raises = raises_["only"];
  ClickButton(top_, "Close preferences window");
  EXPECT_EQ(raises_["only"], raises + 1);  // rebuilt, the editor stays open
  EXPECT_EQ(ddict_.waitvar.Get(), 1);
  // "mary" is on disk although the editor did not close: the saving comes before the look at the
  // pending error.
  EXPECT_NE(DiskFile("only").find("mary"), std::string::npos);
  // The hooks of this fixture do not touch errorpend, so the test ends the pending error itself
  // before it presses the button again.
  ddict_.errorpend.reset();
  Retype(NameEntry(), "anne");
  ClickButton(top_, "Close preferences window");
  EXPECT_EQ(ddict_.waitvar.Get(), 0);
  EXPECT_NE(DiskFile("only").find("anne"), std::string::npos);
}

// Action names are compared exactly. Another case, a trailing blank or an empty name must neither
// write a file nor put up a notice.
TEST_F(PrefsNoteTest, OtherActionsDoNothing) {
  auto store = Store({{"Name", Entry("string", T("jdoe"), "Name")}});
  // The store is made first, so its own initial write does not count and the expected number of
  // renames is 0.
  WatchedFileSystem fs;
  platform::ScopedFileSystem use(fs);
  auto page = Page(*store);
  for (const char* action : {"save", "Store", "", "Save "}) {
    SCOPED_TRACE(action);
    page->command(action);
  }
  EXPECT_EQ(fs.TotalRenames(), 0);
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
}  // namespace velmora::prefeditor
