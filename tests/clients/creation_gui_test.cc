// The prompts that create and edit clients, under Xvfb, with real key
// events typed into the fields and the buttons pressed.
#include "clients/gui/creation_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "client_gui_fixture.h"
#include "clients/guid.h"
#include "inistore/ini.h"
#include "support/fault_loop.h"
#include "support/gui_harness.h"
#include "tk/widget.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;
using testing_support::ClientText;
using tk::testing::FindButton;
using tk::testing::FindWidgets;
using tk::testing::FocusWindow;
using tk::testing::IsPink;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::PressKey;
using tk::testing::TypeText;

// What a prompt showed and how it ended.
struct PromptSeen {
  std::string title;
  std::string text;  // the entry's text when "OK" was pressed
  bool pink = false;
  bool refused = false;  // "OK" left the prompt open
};

class CreationTest : public ClientGuiTest {
 protected:
  void SetUp() override {
    ClientGuiTest::SetUp();
    // More clients than the list shows at once, so that it can scroll.
    for (int i = 1; i <= 15; ++i) {
      std::string id = "aa" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      Client(id, ClientText(id, "Client " + id, guid1));
    }
    for (const char* id : {"bella", "bob", "cara", "dan", "eve", "fay", "gus", "hal", "ida",
                           "jdoe", "jo", "kai", "lou", "max", "ned", "ola", "pia", "quin", "rex",
                           "sue", "tom", "uma", "val", "wes", "zoe"})
      Client(id, ClientText(id, std::string("Name of ") + id, guid1));
    _loadCdict({}, edict);  // the index, as the suite's programs leave it
    before_ = Files();
  }

 public:
  std::vector<std::string> Files() const { return velmora::testing::FilesUnder(DataDir()); }
  static std::string Entry(const std::string& window) { return FindWidgets(window, "Entry").at(0); }
  static std::string Label(const std::string& window, size_t i) {
    return FindWidgets(window, "Label").at(i);
  }
  std::string Title(const std::string& window) { return tcl().Call({"wm", "title", window}); }

  // Types `text` into the prompt's entry and presses "OK". When "OK" leaves
  // the prompt open, presses "Cancel" once the events of the refusal have
  // run; when it ends the prompt, `then` answers the window that follows.
  void TypeAndOk(const std::string& window, const std::string& text, PromptSeen& seen,
                 std::function<void(const std::string&)> then) {
    seen.title = Title(window);
    std::string entry = Entry(window);
    FocusWindow(entry);
    TypeText(entry, text);
    seen.text = tcl().Call({entry, "get"});
    seen.pink = IsPink(entry);
    PressButton(window, "OK");
    // An accepted "OK" ends the prompt, which is gone by the next idle time,
    // before the window that follows announces itself.
    std::string check = tcl().CreateFunction(
        "still_open", [&seen, window, then = std::move(then)](const tk::Interp::Args&) {
          tk::Interp& tcl = tk::Interp::Get();
          if (tcl.WindowExists(window) && tcl.Call({"winfo", "ismapped", window}) == "1") {
            seen.refused = true;
            PressButton(window, "Cancel");
          } else if (then) {
            OnNextModal(then);
          }
          return "";
        });
    tcl().Call({"after", "idle", check});
  }
  // Answers the next prompt with `text` and "OK"; `then` as for TypeAndOk.
  void Answer(const std::string& text, PromptSeen& seen,
              std::function<void(const std::string&)> then = {}) {
    OnNextModal([this, text, &seen, then](const std::string& w) { TypeAndOk(w, text, seen, then); });
  }
  // Answers the biological-sex dialog with `button`, recording its text.
  void AnswerSex(const std::string& button, std::string* shown = nullptr) {
    OnNextModal([this, button, shown](const std::string& w) {
      EXPECT_EQ(Title(w).rfind(std::string(kSexTitle), 0), 0u) << Title(w);
      if (shown) *shown = tcl().Call({Label(w, 0), "cget", "-text"});
      PressButton(w, button);
    });
  }
  void Cancel() { OnNextModal([](const std::string& w) { PressButton(w, "Cancel"); }); }
  // Answers the date prompt with `date` and "OK".
  void AnswerDate(const std::string& date) {
    OnNextModal([date](const std::string& w) {
      std::string entry = Entry(w);
      FocusWindow(entry);
      tk::testing::SelectEntryRange(entry, 0, static_cast<int>(tk::Interp::Get().Call({entry, "get"}).size()));
      tk::testing::PressKey(entry, "BackSpace");
      TypeText(entry, date);
      PressButton(w, "OK");
    });
  }

  std::vector<std::string> before_;
};

// The code name as typed into the first prompt: whether the field was pink,
// and the code name the next prompt names (nothing when "OK" refused it).
struct CodeNameCase {
  std::string typed;
  bool pink;
  std::optional<std::string> accepted;
};

TEST_F(CreationTest, CodeNamePromptChecksEachName) {
  const CodeNameCase cases[] = {
      {"a", false, "a"},
      {"1abc", true, std::nullopt},
      {"_abc", true, std::nullopt},
      {"ab.cd", true, std::nullopt},
      {"ab cd", true, std::nullopt},
      {std::string(31, 'k'), false, std::string(31, 'k')},
      {std::string(32, 'k'), true, std::nullopt},
      {"JDOE", true, std::nullopt},  // jdoe exists
      {" kim", true, "kim"},         // pink, yet accepted trimmed
      {"a[exit]", true, std::nullopt},
      {"nul", true, std::nullopt},
  };
  for (const CodeNameCase& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    PromptSeen code;
    std::string next_title;
    Answer(c.typed, code, [&](const std::string& w) {
      next_title = Title(w);
      PressButton(w, "Cancel");
    });
    EXPECT_EQ(CreateNewClient(".", edict), std::nullopt);
    EXPECT_EQ(code.title, kCreateClientTitle);
    EXPECT_EQ(code.text, c.typed);  // never a key refused
    EXPECT_EQ(code.pink, c.pink);
    EXPECT_EQ(code.refused, !c.accepted);
    EXPECT_EQ(next_title, c.accepted ? std::string(kFullNameTitle) + *c.accepted : "");
    EXPECT_EQ(Files(), before_);
  }
}

TEST_F(CreationTest, TypingScrollsTheListToTheFirstNameAtOrAfterTheText) {
  struct Step {
    std::string key;        // typed, or a key name for PressKey
    std::string first_shown;
  } steps[] = {
      {"b", "bella"},  // the first of 40 names that starts with b
      {"o", "bob"},
      {"BackSpace", "bella"},
      {"BackSpace", "bella"},  // empty: pink, the list stays
      {"c", "cara"},
      {"x", "dan"},  // nothing starts with cx: the first name after it
  };
  OnNextModal([&](const std::string& w) {
    std::string list = FindWidgets(w, "Listbox").at(0);
    std::string entry = Entry(w);
    EXPECT_EQ(tcl().Call({list, "nearest", 0}), "0");
    FocusWindow(entry);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.key);
      if (step.key.size() == 1) TypeText(entry, step.key);
      else PressKey(entry, step.key);
      tcl().Update();
      std::string first = tcl().Call({list, "get", tcl().Call({list, "nearest", 0})});
      EXPECT_EQ(first.substr(0, first.find(' ')), step.first_shown);
    }
    PressButton(w, "Cancel");
  });
  EXPECT_EQ(CreateNewClient(".", edict), std::nullopt);
}

TEST_F(CreationTest, CreatesTheClientFromTheFourPrompts) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "lee: a letter refused in the date, Return on the default sex"
                        : "kim: a long name, an impossible date refused");
    const std::string id = second ? "lee" : "kim";
    const std::string typed_full = second ? "Lee Ann" : std::string(70, 'K');
    PromptSeen code, full;
    std::string dob_start, sex_text, sex_default;
    uint64_t bells = 0;
    Answer(id, code);
    Answer(typed_full, full);
    OnNextModal([&](const std::string& w) {
      EXPECT_EQ(Title(w), std::string(kDobTitle) + id);
      std::string entry = Entry(w);
      dob_start = tcl().Call({entry, "get"});
      FocusWindow(entry);
      if (!second) {
        TypeText(entry, "2/30/1990");  // kept, pink, and "OK" refuses it
        EXPECT_TRUE(IsPink(entry));
        PressButton(w, "OK");
        EXPECT_EQ(tcl().Call({"winfo", "ismapped", w}), "1");
        tk::testing::SelectEntryRange(entry, 0, 9);
        TypeText(entry, "2/29/2000");
      } else {
        TypeText(entry, "1/2");
        bells = tcl().bell_count();
        TypeText(entry, "x");  // refused: the field stays as it was
        EXPECT_EQ(tcl().bell_count(), bells + 1);
        EXPECT_EQ(tcl().Call({entry, "get"}), "1/2");
        TypeText(entry, "/85");
      }
      EXPECT_FALSE(IsPink(entry));
      PressButton(w, "OK");
    });
    OnNextModal([&](const std::string& w) {
      EXPECT_EQ(Title(w), std::string(kSexTitle) + id);
      sex_text = tcl().Call({Label(w, 0), "cget", "-text"});
      sex_default = tcl().Call({FindButton(w, "Unspecified"), "cget", "-default"});
      if (second) {
        FocusWindow(w);
        PressKey(w, "Return");
      } else {
        PressButton(w, "Female");
      }
    });
    std::optional<ConfigDict> made = CreateNewClient(".", edict);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(full.title, std::string(kFullNameTitle) + id);
    EXPECT_EQ(dob_start, "");
    EXPECT_EQ(sex_text, "Current setting is Unspecified");
    EXPECT_EQ(sex_default, "active");
    // The file holds what was typed, the full name cut to 63 characters.
    ConfigDict file = ini::LoadConfig("C:\\Data\\" + id + "\\CLIENT.");
    EXPECT_EQ(file.Get("client.clientid"), id);
    EXPECT_EQ(file.Get("client.fullname"), typed_full.substr(0, 63));
    EXPECT_EQ(file.Get("client.dateofbirth"), second ? "1/2/85" : "2/29/2000");
    EXPECT_EQ(file.Get("client.biologicalsex"), second ? "U" : "F");
    EXPECT_EQ(file.Get("info.origindate"), "yyyymmdd");
    const std::string guid = file.Get("client.xguid").value_or("");
    EXPECT_EQ(guid.size(), 26u);
    EXPECT_NO_THROW(convertx(guid));
    EXPECT_EQ(made->Get("client.xguid"), guid);
    EXPECT_EQ(made->Get("client.fullname"), file.Get("client.fullname"));
    // The index is dropped; the next listing rebuilds it with the client.
    EXPECT_FALSE(fs::exists(DataDir() / "Clients.index"));
    EXPECT_EQ(_loadCdict({}, edict).Find(id)->full, typed_full.substr(0, 63));
  }
}

// The full-name field takes at most 63 characters and says so under it once
// they are reached; a longer name stored before can still be shortened.
TEST_F(CreationTest, TheFullNameFieldStopsAt63CharactersAndSaysSo) {
  const std::string long_name = "Alexandra Josephine Wilhelmina Montgomery-Fitzgerald Featherstonehaugh";  // 70
  struct Case {
    const char* what;
    std::optional<std::string> old_full;
    std::string typed;
    int backspaces;      // pressed after typing
    std::string shown;   // the field afterwards
    bool note;           // the limit line under it
  };
  const Case cases[] = {
      {"72 typed", std::nullopt, long_name + "ab", 0, long_name.substr(0, 63), true},
      {"62 typed", std::nullopt, std::string(62, 'n'), 0, std::string(62, 'n'), false},
      {"63 typed", std::nullopt, std::string(63, 'n'), 0, std::string(63, 'n'), true},
      {"63 then one taken back", std::nullopt, std::string(63, 'n'), 1, std::string(62, 'n'), false},
      {"a stored 70, shortened", long_name, "x", 2, long_name.substr(0, 68), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown, note;
    OnNextModal([&](const std::string& w) {
      std::string entry = Entry(w);
      FocusWindow(entry);
      tk::testing::PressKey(entry, "End");
      TypeText(entry, c.typed);
      for (int i = 0; i < c.backspaces; ++i) tk::testing::PressKey(entry, "BackSpace");
      tcl().Update();
      shown = tcl().Call({entry, "get"});
      note = tcl().Call({w + ".interior.limit", "cget", "-text"});
      if (std::string(c.what) == "72 typed") tk::testing::SaveScreenshot(w, "full_name_limit");
      PressButton(w, "OK");
    });
    AnswerDate("1/2/85");
    AnswerSex("Male");
    std::optional<FullDob> values = _getfulldob(".", "kim", c.old_full, std::nullopt, std::nullopt);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(note, c.note ? std::string(kFullNameLimitNote) : "");
    EXPECT_EQ(values->fullname, CutFullName(c.shown));
  }
  EXPECT_EQ(FullNameCharacters("Zo\xC3\xAB \xE6\x9D\x8E"), 5u);
}

TEST_F(CreationTest, CancelAtAnyPromptWritesNothing) {
  struct Case {
    int stage;  // 0 code name, 1 full name, 2 date of birth, 3 biological sex
    bool close_control;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}, {2, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.close_control ? " closed" : " cancelled"));
    PromptSeen seen[3];
    const std::string answers[] = {"kim", "Kim Lee", "1/2/85"};
    for (int i = 0; i < c.stage; ++i) Answer(answers[i], seen[i]);
    OnNextModal([&](const std::string& w) {
      if (c.close_control) tk::testing::CloseWindow(w);
      else PressButton(w, "Cancel");
    });
    EXPECT_EQ(CreateNewClient(".", edict), std::nullopt);
    EXPECT_EQ(Files(), before_);
  }
}

TEST_F(CreationTest, RefusesACodeNameWhoseDirectoryExists) {
  // A client added after the index was built: missing from it.
  Client("Newbie", ClientText("Newbie", "Nina Newbie", guid1));
  before_ = Files();
  PromptSeen code;
  std::string message;
  Answer("newbie", code);
  OnNextModal([&](const std::string& w) {
    message = tcl().Call({Label(w, 0), "cget", "-text"});
    std::printf("screenshot: %s\n", tk::testing::SaveScreenshot(w, "new-client-directory-exists").c_str());
    PressButton(w, "OK");
  });
  EXPECT_EQ(CreateNewClient(".", edict), std::nullopt);
  EXPECT_FALSE(code.pink);
  EXPECT_TRUE(code.refused);
  EXPECT_NE(message.find("C:\\Data\\Newbie exists already"), std::string::npos) << message;
  EXPECT_EQ(Files(), before_);
}

TEST_F(CreationTest, EditsAClientAndRebuildsTheIndex) {
  Client("nosex", "; kept until the edit\r\n[Client]\r\nClientID = nosex\r\n"
                  "FullName = Old [exit] \"q\" $x\r\n"
                  "DateOfBirth = 3/7/85\r\nxguid = " + guid1 + "\r\n");
  NewClientIndexNeeded({}, edict, true);
  std::string full_start, dob_start, sex_text, sex_default;
  bool busy_shown = false;
  OnNextModal([&](const std::string& w) {
    std::string list = FindWidgets(w, "Listbox").at(0);
    std::vector<std::string> lines = tcl().CallList({list, "get", 0, "end"});
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("nosex ", 0) == 0; });
    ASSERT_NE(at, lines.end());
    tk::testing::DoubleClickLine(list, static_cast<int>(at - lines.begin()));
  });
  OnNextModal([&](const std::string& w) {
    std::string entry = Entry(w);
    full_start = tcl().Call({entry, "get"});
    FocusWindow(entry);
    tk::testing::SelectEntryRange(entry, 0, static_cast<int>(full_start.size()));
    TypeText(entry, "New Name");
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    dob_start = tcl().Call({Entry(w), "get"});
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    sex_text = tcl().Call({Label(w, 0), "cget", "-text"});
    sex_default = tcl().Call({FindButton(w, "Unspecified"), "cget", "-default"});
    FocusWindow(w);
    PressKey(w, "Return");
  });
  // The busy window of the index rebuild, seen as it maps.
  tk::Bind("Toplevel", "<Map>", [&](const tk::Interp::Args& f) {
    busy_shown = busy_shown || tcl().Call({"wm", "title", f[0]}) == "Busy...";
  }, {"%W"});
  EditClient(".", edict);
  tcl().Call({"bind", "Toplevel", "<Map>", ""});
  EXPECT_EQ(full_start, "Old [exit] \"q\" $x");  // shown as text, never run
  EXPECT_EQ(dob_start, "3/7/85");
  EXPECT_EQ(sex_text, "Current setting is Unspecified");
  EXPECT_EQ(sex_default, "active");
  EXPECT_EQ(Read("nosex/CLIENT").find("kept until the edit"), std::string::npos);
  ConfigDict file = ini::LoadConfig("C:\\Data\\nosex\\CLIENT.");
  EXPECT_EQ(file.Get("client.fullname"), "New Name");
  EXPECT_EQ(file.Get("client.dateofbirth"), "3/7/85");
  EXPECT_EQ(file.Get("client.biologicalsex"), "U");
  EXPECT_EQ(file.Get("client.xguid"), guid1);
  // The index file itself holds the new name.
  EXPECT_TRUE(busy_shown);
  ClientIndex index = DecodeClientIndex(Read("Clients.index"));
  ASSERT_TRUE(index.Find("nosex").has_value());
  EXPECT_EQ(index.Find("nosex")->full, "New Name");
}

TEST_F(CreationTest, CancelledEditChangesNothing) {
  for (int stage = 0; stage < 4; ++stage) {
    SCOPED_TRACE("cancelled at window " + std::to_string(stage));
    const std::string index_before = Read("Clients.index");
    if (stage > 0)
      OnNextModal([](const std::string& w) {
        tk::testing::DoubleClickLine(FindWidgets(w, "Listbox").at(0), 0);
      });
    PromptSeen seen[2];
    for (int i = 1; i < stage && i <= 2; ++i) Answer(i == 1 ? "Changed" : "1/1/01", seen[i - 1]);
    Cancel();
    EditClient(".", edict);
    EXPECT_EQ(Files(), before_);
    EXPECT_EQ(Read("aa01/CLIENT"), ClientText("aa01", "Client aa01", guid1));
    EXPECT_EQ(Read("Clients.index"), index_before);
  }
}

TEST_F(CreationTest, OldClientStartsTheDateAndSexPrompts) {
  ConfigDict old;
  old.Set("client.clientid", "jdoe");
  old.Set("client.fullname", "John Quincy Doe");
  old.Set("client.dateofbirth", "11/2/1985");
  old.Set("client.biologicalsex", "M");
  PromptSeen code, full;
  std::string full_start, dob_start, sex_text, sex_default;
  Answer("jdoe-2", code);
  OnNextModal([&](const std::string& w) {
    full_start = tcl().Call({Entry(w), "get"});
    TypeAndOk(w, "John Doe Two", full, {});
  });
  OnNextModal([&](const std::string& w) {
    dob_start = tcl().Call({Entry(w), "get"});
    PressButton(w, "OK");
  });
  OnNextModal([&](const std::string& w) {
    sex_text = tcl().Call({Label(w, 0), "cget", "-text"});
    sex_default = tcl().Call({FindButton(w, "Male"), "cget", "-default"});
    FocusWindow(w);
    PressKey(w, "Return");
  });
  std::optional<ConfigDict> made = CreateNewClient(".", edict, "Copying jdoe...", old);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(code.title, "Copying jdoe...");
  EXPECT_EQ(full_start, "");
  EXPECT_EQ(dob_start, "11/2/1985");
  EXPECT_EQ(sex_text, "Current setting is Male");
  EXPECT_EQ(sex_default, "active");
  EXPECT_EQ(made->Get("client.biologicalsex"), "M");
  EXPECT_EQ(made->Get("client.dateofbirth"), "11/2/1985");
  EXPECT_NE(made->Get("client.xguid"), guid1);  // a GUID of its own
}

}  // namespace
}  // namespace velmora::clients
