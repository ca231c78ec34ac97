// Counter, combo box, option menu, titled group and the colour chooser hook.
#include <gtest/gtest.h>

#include "support/gui_harness.h"
#include "tk/color_chooser.h"
#include "tk/combo_box.h"
#include "tk/counter.h"
#include "tk/option_menu.h"
#include "tk/titled_group.h"
#include "tk/variable.h"

namespace velmora::tk {
namespace {

using testing::FocusWindow;
using testing::OnNextModal;
using testing::PressKey;
using testing::TypeText;
using testing::WaitUntil;

// Builds each composite widget in a toplevel made afresh by the fixture, then works it with
// clicks, key presses or its own methods and checks what reaches the bound variable, the callback
// or the return value. A widget has to go through Show before it is clicked or typed into, since
// only a laid-out window has elements to hit and can take the focus. The counter and colour tables
// instead feed texts straight to conversion functions, where nullopt means the text is refused.
// The text below holds a space, braces, brackets and a dollar sign, all Tcl syntax, so it survives
// only where it is passed as one word.
const std::string kTricky = "Save {all} [exit] $x";

class CompositeWidgetsTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    top_ = tcl().NewPath(".", "top");
    tcl().Call({"toplevel", top_});
  }
  // Expects a widget inside top_, because the wait is on that window. The final Update lets
  // pending layout finish, so that sizes and element positions read afterwards are the real ones.
  void Show(const std::string& widget) {
    tcl().Call({"pack", widget, "-padx", 10, "-pady", 10});
    WaitViewable(top_);
    tcl().Update();
  }
  // A real click on the element `element` of a ttk widget. Some themes
  // (Windows' own) name it after the widget's style: "Spinbox.uparrow".
  void ClickElement(const std::string& widget, const std::string& element) {
    // Before layout Tk reports a size of 1 by 1, which would leave the scan below without a single
    // point to try.
    int width = std::stoi(tcl().Call({"winfo", "width", widget}));
    int height = std::stoi(tcl().Call({"winfo", "height", widget}));
    // For "uparrow" this accepts "uparrow" and "Spinbox.uparrow", but not a longer name that
    // merely ends in the same letters without the dot.
    auto is_element = [&](const std::string& name) {
      return name == element || (name.size() > element.size() && name.ends_with("." + element));
    };
    // Goes row by row from the top, right to left, since arrows sit at the right edge. Each probe
    // is a Tcl call, so the scan stops at the first hit.
    for (int y = 1; y < height; ++y)
      for (int x = width - 1; x > 0; --x)
        if (is_element(tcl().Call({widget, "identify", "element", x, y}))) {
          // The release must follow the press: ttk repeats an arrow's step for as long as the
          // button is held.
          tcl().Call({"event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y});
          tcl().Call({"event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y});
          tcl().Update();
          return;
        }
    ADD_FAILURE() << "no " << element << " in " << widget;
  }
  std::string top_;
};

TEST(CounterStepTest, StepsByKind) {
  struct Case {
    CounterKind kind;
    std::string text;
    bool up;
    std::optional<std::string> expected;
  };
  // Numeric texts are unsigned and may have blanks around them, so "0" cannot go down and "-3" is
  // refused. Integers take a sign, and 9223372036854775807 is the largest signed 64-bit value,
  // with no room for one more. Reals go to the next whole number in the direction of the step: 2.5
  // gives 3.0 or 2.0, while 2, already whole, moves a full step to 3.0. At 1e300 neighbouring
  // doubles lie far more than 1 apart, so no such step exists.
  const std::vector<Case> cases = {
      {CounterKind::kNumeric, "3", true, "4"},
      {CounterKind::kNumeric, " 3 ", false, "2"},
      {CounterKind::kNumeric, "0", false, std::nullopt},
      {CounterKind::kNumeric, "-3", true, std::nullopt},
      {CounterKind::kNumeric, "abc", true, std::nullopt},
      {CounterKind::kNumeric, "", true, std::nullopt},
      {CounterKind::kNumeric, "1e3", true, std::nullopt},
      {CounterKind::kNumeric, "1000000000000000000000000000000", true, std::nullopt},
      {CounterKind::kInteger, "-1", true, "0"},
      {CounterKind::kInteger, "0", false, "-1"},
      {CounterKind::kInteger, "+7", true, "8"},
      {CounterKind::kInteger, "12a", true, std::nullopt},
      {CounterKind::kInteger, "9223372036854775807", true, std::nullopt},
      {CounterKind::kReal, "2.5", true, "3.0"},
      {CounterKind::kReal, "2.5", false, "2.0"},
      {CounterKind::kReal, "2", true, "3.0"},
      {CounterKind::kReal, "-0.5", false, "-1.0"},
      {CounterKind::kReal, "x", true, std::nullopt},
      {CounterKind::kReal, "1e300", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.up ? " up" : " down"));
    EXPECT_EQ(StepCounterText(c.kind, c.text, c.up), c.expected);
  }
}

TEST_F(CompositeWidgetsTest, CounterArrowsAndKeysStepTheBoundVariable) {
  IntVariable value(5);
  int steps = 0;
  Counter counter(top_, {.kind = CounterKind::kInteger, .variable = value.name(), .width = 3,
                         .on_step = [&] { ++steps; }});
  Show(counter.path());
  EXPECT_EQ(counter.Text(), "5");
  // The value goes 5, 6, 5, 4 by the arrows and back to 5 by the Up key, which makes the four
  // steps counted below.
  ClickElement(counter.path(), "uparrow");
  EXPECT_EQ(value.Get(), 6);
  ClickElement(counter.path(), "downarrow");
  ClickElement(counter.path(), "downarrow");
  EXPECT_EQ(value.Get(), 4);
  FocusWindow(counter.path());
  PressKey(counter.path(), "Up");
  EXPECT_EQ(value.Get(), 5);
  EXPECT_EQ(steps, 4);

  // Typed text goes to the variable unchecked; text that cannot step stays.
  PressKey(counter.path(), "End");
  TypeText(counter.path(), "x");
  EXPECT_EQ(value.GetText(), "5x");
  // Only the difference is checked, so earlier bells do not matter. A refused step rings once,
  // leaves the text alone and does not call on_step.
  uint64_t bells = tcl().bell_count();
  ClickElement(counter.path(), "uparrow");
  EXPECT_EQ(value.GetText(), "5x");
  EXPECT_EQ(tcl().bell_count(), bells + 1);
  EXPECT_EQ(steps, 4);
}

TEST_F(CompositeWidgetsTest, ComboBoxListAndTypingBothWriteTheVariable) {
  TextVariable relief("flat");
  std::vector<std::string> seen;
  // The callback reads the variable back, so `seen` holds the value as it stands at each write.
  Trace trace = relief.OnWrite([&] { seen.push_back(relief.Get()); });
  ComboBox box(top_, {.variable = relief.name(), .width = 10,
                      .values = {"flat", "raised", "sunken", kTricky}});
  Show(box.path());
  EXPECT_EQ(box.Text(), "flat");
  EXPECT_EQ(box.Values(), (std::vector<std::string>{"flat", "raised", "sunken", kTricky}));

  // Down posts the list; Down moves to the next line; Return chooses it.
  FocusWindow(box.path());
  PressKey(box.path(), "Down");
  // The path ttk gives the listbox inside a combo box's drop-down window.
  std::string list = box.path() + ".popdown.f.l";
  ASSERT_TRUE(WaitUntil([&] { return tcl().Call({"winfo", "viewable", list}) == "1"; }));
  FocusWindow(list);
  // The list opens on the current value, "flat", so one Down reaches "raised".
  PressKey(list, "Down");
  PressKey(list, "Return");
  tcl().Update();
  EXPECT_EQ(relief.Get(), "raised");
  ASSERT_FALSE(seen.empty());
  // Only the last write is compared; how many writes one choice causes is left open.
  EXPECT_EQ(seen.back(), "raised");

  FocusWindow(box.path());
  PressKey(box.path(), "End");
  TypeText(box.path(), "x");
  // "raisedx" is not among the values: the box takes free text as well as list entries.
  EXPECT_EQ(relief.Get(), "raisedx");
  EXPECT_EQ(seen.back(), "raisedx");
  box.SetText(kTricky);
  EXPECT_EQ(box.Text(), kTricky);
}

TEST_F(CompositeWidgetsTest, OptionMenuCallsItsCommandWithTheChosenEntry) {
  std::vector<std::string> chosen;
  OptionMenu menu(top_, {.items = {"low", "mid", kTricky},
                         .command = [&](const std::string& e) { chosen.push_back(e); }});
  Show(menu.path());
  EXPECT_EQ(menu.Selected(), "low");
  // The menu's own entry commands, as a click on an entry runs them.
  tcl().Call({menu.menu(), "invoke", 2});
  tcl().Call({menu.menu(), "invoke", 1});
  EXPECT_EQ(chosen, (std::vector<std::string>{kTricky, "mid"}));
  EXPECT_EQ(menu.Selected(), "mid");
  // Positions count from 0, and -1 means that no entry has this text.
  EXPECT_EQ(menu.IndexOf(kTricky), 2);
  EXPECT_EQ(menu.IndexOf("high"), -1);
  menu.Select(0);  // shown only
  EXPECT_EQ(menu.Selected(), "low");
  // Still the two invoked entries: Select changes what is shown without running the command.
  EXPECT_EQ(chosen.size(), 2u);
  // Three items have the positions 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(menu.Invoke(3), Error);
  menu.SetItems({"a", "b"});
  EXPECT_EQ(menu.Selected(), "a");
  // The last index is 1, so the third entry of the old list is gone, not just hidden behind new
  // labels.
  EXPECT_EQ(tcl().Call({menu.menu(), "index", "end"}), "1");
}

TEST_F(CompositeWidgetsTest, OptionMenuPostsOnAClickAndChoosesByKey) {
  VELMORA_SKIP_WHERE_MENUS_ARE_NATIVE();
  std::vector<std::string> chosen;
  OptionMenu menu(top_, {.items = {"low", "mid", "high"},
                         .command = [&](const std::string& e) { chosen.push_back(e); }});
  Show(menu.path());
  FocusWindow(menu.path());
  PressKey(menu.path(), "space");
  ASSERT_TRUE(WaitUntil([&] { return tcl().Call({"winfo", "viewable", menu.menu()}) == "1"; }));
  PressKey(menu.menu(), "Down");
  PressKey(menu.menu(), "Down");
  PressKey(menu.menu(), "Return");
  tcl().Update();
  // Where two Downs land depends on whether an entry is active when the menu opens: "mid" if none
  // is, "high" if "low" is. The checks hold for both and still prove that the keys moved the
  // choice.
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], menu.Selected());
  EXPECT_NE(chosen[0], "low");
}

TEST_F(CompositeWidgetsTest, TitledGroupShowsItsTitleAroundTheContent) {
  TitledGroup group(top_, kTricky);
  tcl().Call({"ttk::label", group.interior() + ".l", "-text", "inside"});
  tcl().Call({"pack", group.interior() + ".l"});
  Show(group.path());
  EXPECT_EQ(tcl().Call({group.path(), "cget", "-text"}), kTricky);
  EXPECT_EQ(tcl().Call({"winfo", "parent", group.interior()}), group.path());
  EXPECT_EQ(tcl().Call({"winfo", "ismapped", group.interior() + ".l"}), "1");
}

TEST_F(CompositeWidgetsTest, ColorChooserCanBeReplacedAndKnowsColours) {
  std::vector<ColorRequest> requests;
  {
    // The replacement lasts for this block only. It returns nullopt for the made-up colour
    // "cancel", playing a user who dismisses the dialog.
    ScopedColorChooser fake([&](const ColorRequest& r) -> std::optional<ChosenColor> {
      requests.push_back(r);
      if (r.initial == "cancel") return std::nullopt;
      return ChosenColor{1, 2, 3, "#010203"};
    });
    EXPECT_EQ(ChooseColor({.parent = top_, .initial = "red"}), (ChosenColor{1, 2, 3, "#010203"}));
    EXPECT_EQ(ChooseColor({.parent = top_, .initial = "cancel"}), std::nullopt);
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].parent, top_);

  struct Case {
    std::string text;
    std::optional<ChosenColor> expected;
  };
  // Names and hex forms both come back as 0 to 255 components with a normalized hex text: in
  // "#0080ff", 80 is 128 and ff is 255. "[exit]" must be handled as plain text, since evaluating
  // it would end the test program.
  const std::vector<Case> cases = {
      {"red", ChosenColor{255, 0, 0, "#ff0000"}},
      {"#0080ff", ChosenColor{0, 128, 255, "#0080ff"}},
      {"lightgrey", ChosenColor{211, 211, 211, "#d3d3d3"}},
      {"#zzz", std::nullopt},
      {"[exit]", std::nullopt},
      {"0x102030", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ColorComponents(c.text), c.expected);
    EXPECT_EQ(IsKnownColor(c.text), c.expected.has_value());
  }
}

// Tk's own dialog, once, answered with real events: OK with the initial
// colour, then Cancel.
TEST_F(CompositeWidgetsTest, TkColorDialogAnswersWithAColourOrNothing) {
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  // Gives the dialog an owner that is on screen.
  Show(tcl().Call({"ttk::label", top_ + ".l", "-text", "owner"}));
  struct Case {
    std::string button;
    std::optional<ChosenColor> expected;
  };
  for (const Case& c : std::vector<Case>{{"OK", ChosenColor{0, 128, 255, "#0080ff"}}, {"Cancel", std::nullopt}}) {
    SCOPED_TRACE(c.button);
    std::string dialog = ".__tk__color";  // where Tk builds it
    // The dialog runs its own wait; a timer presses the button once the dialog shows.
    int tries = 0;
    // A std::function, so that the body can schedule itself again by name. It captures locals by
    // reference, which works because TkChooseColor below blocks in this same scope while the
    // timers fire.
    std::function<void()> press = [&] {
      std::string button = tcl().WindowExists(dialog) ? testing::FindButton(dialog, c.button) : "";
      if (!button.empty() && tcl().Call({"winfo", "viewable", button}) == "1") {
        testing::PressButton(dialog, c.button);
        return;
      }
      if (++tries > 400) {  // 20 s: a broken dialog must not hang the run
        ADD_FAILURE() << "the colour dialog never showed its " << c.button << " button";
        if (tcl().WindowExists(dialog)) tcl().Call({"destroy", dialog});
        return;
      }
      // `after` fires once, so each unsuccessful try has to schedule the next. The pause hands
      // control back to the dialog's event loop, which needs it to get the window drawn.
      tcl().Call({"after", 50, tcl().CreateFunction("press", [&](const Interp::Args&) {
                                 press();
                                 return std::string();
                               }, top_)});
    };
    // Has to come before the blocking call. No dialog exists yet, so this first try only sets the
    // timer that the dialog's own wait will then run.
    press();
    std::optional<ChosenColor> got = TkChooseColor({.parent = top_, .initial = "#0080ff"});
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace velmora::tk
