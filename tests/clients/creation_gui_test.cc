// The prompts that create and edit clients, under Xvfb, with real key
// events typed into the fields and the buttons pressed.
#include "clients/gui/creation_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "chooser_fixture.h"
#include "clients/guid.h"
#include "inistore/ini.h"
#include "support/fault_loop.h"
#include "support/gui_harness.h"
#include "tk/widget.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;
using testing_support::ChooserData;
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

class CreationTest : public tk::testing::GuiTest, public ChooserData {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    saved_ = localedict();
    tcl().SetRootSize(800, 600);
    edict.DictSet(Value::Text("FIXFONT"),
                  Value::Tuple({Value::Text("Lucida Console"), Value::Int(11)}));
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
  void TearDown() override {
    SetEdict(saved_);
    GuiTest::TearDown();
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

  Edict saved_;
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

}  // namespace
}  // namespace velmora::clients
