// The layout choice and the protocol-class choice under Xvfb, answered with
// mouse clicks on their buttons or with the close control.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "clients/gui/layout_dialog.h"
#include "clients/gui/protocol_dialog.h"
#include "clients/layouts.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/font.h"

namespace velmora::clients {
namespace {

using tk::testing::ClickButton;
using tk::testing::CloseWindow;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;
using tk::testing::SaveScreenshot;

// What a shown dialog looked like.
struct Seen {
  // The Answer handler fills these fields while the window exists, so they can be checked after
  // the dialog has returned.
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // texts, top to bottom or left to right
  std::string position;              // "+X+Y" of wm geometry
};

// Dialog calls return only once the window is answered, so each test registers its answer first
// and then makes the call. The layout lists are shared by the whole process and are reset on both
// sides of a test.
class ChoiceDialogs : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ResetLayoutLists();
    edict_.DictSet(Value::Text("PROGRAMPATH"), Value::Text("C:\\Velmora"));
  }
  // Undoes SetUp in reverse order, the base class last.
  void TearDown() override {
    ResetLayoutLists();
    GuiTest::TearDown();
  }

  // Only the file's name matters to these tests; its content is a filler.
  void Install(const std::string& pcode, const std::string& code) {
    drives_.Write("Velmora/Preferences/" + pcode + "/stages." + code, "stages\r\n");
  }
  // The next dialog recorded into `seen`, then answered by `answer`.
  void Answer(Seen& seen, std::function<void(const std::string& window)> answer) {
    // The handler runs later, inside the dialog call. It holds `seen` by reference, so that object
    // must outlive the call, but keeps its own copy of `answer`.
    OnNextModal([this, &seen, answer](const std::string& window) {
      seen.title = tcl().Call({"wm", "title", window});
      std::vector<std::string> labels = FindWidgets(window, "Label");
      // The first label found is taken as the message; a dialog without a label records an empty
      // text.
      seen.message = labels.empty() ? "" : tcl().Call({labels.front(), "cget", "-text"});
      // Texts are appended, never cleared, so each dialog needs a fresh Seen.
      for (const std::string& b : FindWidgets(window, "Button"))
        seen.buttons.push_back(tcl().Call({b, "cget", "-text"}));
      std::string geometry = tcl().Call({"wm", "geometry", window});
      // Drops the size, which depends on the fonts: "300x200+50+50" leaves "+50+50".
      seen.position = geometry.substr(geometry.find('+'));
      // Comes last because the answer normally closes the window, after which none of the queries
      // above would work.
      answer(window);
    });
  }
  // Whether a top-level window is left over.
  bool AnyToplevel() {
    for (const std::string& child : tcl().CallList({"winfo", "children", "."}))
      if (tcl().Call({"winfo", "toplevel", child}) == child) return true;
    return false;
  }

  testing::TempDrives drives_;
  Edict edict_ = Value::NewDict();
};

TEST_F(ChoiceDialogs, NoLayoutInstalledGivesTheFirstCodeWithoutAWindow) {
  Install("AT", "6i");  // another class's layout does not count
  // The counter is compared before and after the call, because a window opened and closed again
  // would escape AnyToplevel.
  const int announced = tk::testing::ModalAnnouncements();
  // The first code comes back as a real choice, although a cancel text was passed; "nothing" is
  // kept for a dialog that was dismissed.
  EXPECT_EQ(GetLayoutSelection(".", "SMR", edict_, "Cancel"), "5");
  EXPECT_EQ(tk::testing::ModalAnnouncements(), announced);
  EXPECT_FALSE(AnyToplevel());
  // After a rebuild the first code is the new catalogue's.
  ConfigDict ldict;
  ldict.Set("x1", "Test");
  MakeLayoutLists(&ldict);
  EXPECT_EQ(GetLayoutSelection(".", "SMR", edict_), "x1");
}

TEST_F(ChoiceDialogs, InstalledLayoutsAreButtonsInOneAlignedColumn) {
  // Installed in the opposite order to the catalogue, so the buttons checked below show that list
  // order decides, not file order.
  Install("SMR", "6i");
  Install("SMR", "5");
  Seen seen;
  // Measurements have to be taken inside the handler, as the widgets are destroyed before
  // GetLayoutSelection returns.
  std::vector<int> left_edges, widths;
  std::vector<bool> fixed_pitch;
  Answer(seen, [&](const std::string& window) {
    for (const std::string& b : FindWidgets(window, "Button")) {
      left_edges.push_back(std::stoi(tcl().Call({"winfo", "rootx", b})));
      widths.push_back(std::stoi(tcl().Call({"winfo", "width", b})));
      fixed_pitch.push_back(tk::IsFixedPitch(tcl().Call({b, "cget", "-font"})));
      EXPECT_EQ(tcl().Call({b, "cget", "-anchor"}), "w");
    }
    // The whole text is needed, padding included: the code is right-aligned to 3 columns, and the
    // 15 characters of the description are followed by 8 blanks, which makes 22 columns and a
    // separator.
    ClickButton(window, "( 6i) 6-trace,inhibit        ");
  });
  EXPECT_EQ(GetLayoutSelection(".", "SMR", edict_), "6i");
  EXPECT_EQ(seen.title, "Choose layout");
  EXPECT_EQ(seen.message, "Select layout");
  EXPECT_EQ(seen.position, "+50+50");
  EXPECT_EQ(seen.buttons,
            (std::vector<std::string>{"(  5) 5-trace                ", "( 6i) 6-trace,inhibit        "}));
  // One column: same left edge and width; the font is monospaced, so the
  // texts, all starting at the left edge, line up.
  ASSERT_EQ(left_edges.size(), 2u);
  EXPECT_EQ(left_edges[0], left_edges[1]);
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_EQ(fixed_pitch, (std::vector<bool>{true, true}));
  EXPECT_FALSE(AnyToplevel());  // destroyed after use
}

TEST_F(ChoiceDialogs, CancelButtonAndCloseControlGiveNothing) {
  Install("EXP", "8");
  struct Case {
    const char* name;
    // Without a value the dialog has no cancel button, and the close control is the only way to
    // leave without choosing.
    std::optional<std::string> canx;
    bool close;  // the close control instead of the cancel button
  };
  const Case cases[] = {
      {"the cancel button", "Cancel", false},
      {"the close control with a cancel button", "Cancel", true},
      {"the close control without one", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    Answer(seen, [&](const std::string& window) {
      // The cancel text is dereferenced only when `close` is false, so a case with no text must
      // set `close`.
      if (c.close) CloseWindow(window);
      else ClickButton(window, *c.canx);
    });
    EXPECT_EQ(GetLayoutSelection(".", "EXP", edict_, c.canx), std::nullopt);
    std::vector<std::string> expected = {"(  8) 8-trace                "};
    // The cancel button, when there is one, stands below the layouts.
    if (c.canx) expected.push_back(*c.canx);
    EXPECT_EQ(seen.buttons, expected);
    EXPECT_FALSE(AnyToplevel());
  }
}

// Descriptions and codes from a rebuilt catalogue: shown as they stand,
// and each button gives back its own code.
TEST_F(ChoiceDialogs, ButtonsShowOddTextsAndGiveTheirOwnCode) {
  ConfigDict ldict;
  // Brackets, braces and $ would be substituted or grouped if the text were evaluated as a Tcl
  // script; here they must reach the button unchanged.
  ldict.Set("t", "[exit]_{x}_$y");
  // A code containing ")" cannot be recovered by cutting the button text at the first parenthesis,
  // which would give "a" here.
  ldict.Set("a)b", "Paren");
  ldict.Set("8z", "8-trace_4_zcomp");
  MakeLayoutLists(&ldict);
  for (const char* code : {"t", "a)b", "8z"}) Install("AT", code);
  struct Case {
    const char* button;
    const char* code;
  };
  // The longest remainder, "4 zcomp", has 7 characters, so the last column is 9 wide for all three
  // buttons, including "Paren", which has no remainder.
  const Case cases[] = {
      {"( 8z) 8-trace                4 zcomp  ", "8z"},
      {"(a)b) Paren                           ", "a)b"},
      {"(  t) [exit]                 {x} $y   ", "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Seen seen;
    Answer(seen, [&](const std::string& window) { ClickButton(window, c.button); });
    EXPECT_EQ(GetLayoutSelection(".", "AT", edict_), c.code);
    EXPECT_EQ(seen.buttons.size(), 3u);
  }
}

TEST_F(ChoiceDialogs, ScreenshotOfAllDefaultLayouts) {
  for (const std::string& code : GetLayoutCode()) Install("SMR", code);
  Seen seen;
  Answer(seen, [&](const std::string& window) {
    std::vector<std::string> buttons = FindWidgets(window, "Button");
    // 19 default layouts and the cancel button.
    EXPECT_EQ(buttons.size(), 20u);
    // The whole column, "Cancel" included, is on the screen.
    EXPECT_LE(std::stoi(tcl().Call({"winfo", "rooty", window})) +
                  std::stoi(tcl().Call({"winfo", "height", window})),
              std::stoi(tcl().Call({"winfo", "screenheight", window})));
    // Taken before the click, which closes the window.
    std::string shot = SaveScreenshot(window, "layout-choice-defaults");
    std::printf("screenshot: %s\n", shot.c_str());
    ClickButton(window, "Cancel");
  });
  EXPECT_EQ(GetLayoutSelection(".", "SMR", edict_, "Cancel"), std::nullopt);
}

// A catalogue of 45 layouts, one with a description of 300 characters in
// one word and one in many: at 1024x768 the dialog stays on the screen,
// its buttons in columns, each text whole (wrapped on its button), and a
// button of the last column still gives its code.
TEST_F(ChoiceDialogs, ManyAndLongLayoutsStayOnTheScreen) {
  ConfigDict ldict;
  const std::string one_word(300, 'w');
  std::string words;
  while (words.size() < 300) words += "theta-alpha ";
  for (int i = 1; i <= 45; ++i) {
    const std::string code = "L" + std::to_string(i);
    ldict.Set(code, i == 7 ? one_word : i == 8 ? words : "Layout-" + std::to_string(i));
    Install("SMR", code);
  }
  MakeLayoutLists(&ldict);
  Seen seen;
  Answer(seen, [&](const std::string& window) {
    const int screen_w = tcl().CallInt({"winfo", "screenwidth", window});
    const int screen_h = tcl().CallInt({"winfo", "screenheight", window});
    EXPECT_LE(tcl().CallInt({"winfo", "rootx", window}) + tcl().CallInt({"winfo", "width", window}), screen_w);
    EXPECT_LE(tcl().CallInt({"winfo", "rooty", window}) + tcl().CallInt({"winfo", "height", window}), screen_h);
    std::vector<std::string> buttons = FindWidgets(window, "Button");
    ASSERT_EQ(buttons.size(), 46u);
    for (const std::string& b : buttons) {
      SCOPED_TRACE(tcl().Call({b, "cget", "-text"}));
      EXPECT_EQ(tcl().Call({"winfo", "viewable", b}), "1");
      EXPECT_LE(tcl().CallInt({"winfo", "rootx", b}) + tcl().CallInt({"winfo", "width", b}), screen_w);
      EXPECT_LE(tcl().CallInt({"winfo", "rooty", b}) + tcl().CallInt({"winfo", "height", b}), screen_h);
    }
    SaveScreenshot(window, "layout-choice-many-long");
    // A layout of the last column (the catalogue's order is by code).
    auto l45 = std::find_if(seen.buttons.begin(), seen.buttons.end(),
                            [](const std::string& t) { return t.rfind("(L45)", 0) == 0; });
    ASSERT_NE(l45, seen.buttons.end());
    ClickButton(window, *l45);
  });
  EXPECT_EQ(GetLayoutSelection(".", "SMR", edict_, "Cancel"), "L45");
  // The long texts are whole on their buttons, broken into lines: the word
  // inside itself, the words at their blanks.
  auto whole = [&](const std::string& text, const std::string& line_break) {
    return std::any_of(seen.buttons.begin(), seen.buttons.end(), [&](const std::string& t) {
      std::string joined;
      for (char c : t) joined += c == '\n' ? line_break : std::string(1, c);
      return joined.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(whole(one_word, ""));
  // (its first word is the description, the others the column after it)
  const std::string rest = words.substr(12, words.find_last_not_of(' ') - 11);
  EXPECT_TRUE(whole(rest, " ")) << rest;
}

TEST_F(ChoiceDialogs, SelectProtocolGivesTheCodeOfTheNameClicked) {
  struct Case {
    const char* name;
    const char* code;
  };
  // The buttons show names, but the call must return the short class code that belongs to the one
  // clicked.
  const Case cases[] = {{"BetaSMR", "SMR"}, {"Alpha-Theta", "AT"}, {"Experimental", "EXP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    Answer(seen, [&](const std::string& window) { ClickButton(window, c.name); });
    // Takes no edict: the three classes are offered whatever is installed.
    EXPECT_EQ(SelectProtocol("."), c.code);
    EXPECT_EQ(seen.title, "Choosing protocol class");
    EXPECT_EQ(seen.message, "Choose protocol class for this client");
    EXPECT_EQ(seen.position, "+0+60");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"BetaSMR", "Alpha-Theta", "Experimental"}));
    EXPECT_FALSE(AnyToplevel());
  }
}

TEST_F(ChoiceDialogs, SelectProtocolCancelAndCloseGiveNothing) {
  Seen with_cancel;
  Answer(with_cancel, [&](const std::string& window) { ClickButton(window, "Never mind"); });
  // The brackets and the $ in the message must appear literally, so the text cannot have gone
  // through Tcl substitution.
  EXPECT_EQ(SelectProtocol(".", "Class for [jdoe] $x", "Never mind"), std::nullopt);
  EXPECT_EQ(with_cancel.message, "Class for [jdoe] $x");
  EXPECT_EQ(with_cancel.buttons,
            (std::vector<std::string>{"BetaSMR", "Alpha-Theta", "Experimental", "Never mind"}));
  // No cancel text is passed this time, so closing the window is the only way to decline.
  Seen closed;
  Answer(closed, [&](const std::string& window) {
    std::printf("screenshot: %s\n", SaveScreenshot(window, "protocol-choice").c_str());
    CloseWindow(window);
  });
  EXPECT_EQ(SelectProtocol("."), std::nullopt);
  EXPECT_FALSE(AnyToplevel());
}

}  // namespace
}  // namespace velmora::clients
