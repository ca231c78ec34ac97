// The option widgets: toggle, colour button (both modes) and font button.
#include <gtest/gtest.h>

#include "click.h"
#include "prefeditor/option_color_button.h"
#include "prefeditor/option_font_button.h"
#include "prefeditor/option_toggle.h"
#include "prefs/font_literal.h"
#include "support/gui_harness.h"
#include "tk/color_chooser.h"
#include "tk/font.h"

namespace velmora::prefeditor {
namespace {

using testing::Click;
using tk::testing::CloseWindow;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::SaveScreenshot;

// Gives each test a toplevel of its own, in which the widgets under test are built. A test that
// uses Click calls Show first: Click halves the size that winfo reports, and Tk reports a width
// and height of 1 for a window not yet laid out. Tests that only read options, or call Press() and
// dlg() directly, do without Show.
class OptionWidgetsTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    top_ = tcl().NewPath(".", "top");
    tcl().Call({"toplevel", top_});
  }
  void Show(const std::string& widget) {
    tcl().Call({"pack", widget, "-fill", "x", "-padx", 10, "-pady", 10});
    tk::WaitViewable(top_);
    tcl().Update();
  }
  std::string Cget(const std::string& widget, const char* option) {
    return tcl().Call({widget, "cget", option});
  }
  // What the font button's dialog returns when activated and confirmed.
  std::string DialogAnswer(OptionFontButton& row) {
    // Registered before activate(), which returns only once the dialog is answered; the handler is
    // what presses OK meanwhile. The answer is turned into literal text so that tests can compare
    // strings, and "nothing" stands for a dialog that gave no value.
    OnNextModal([&](const std::string& window) { PressButton(window, "OK"); });
    std::optional<Value> answer = row.dlg().activate();
    return answer ? prefs::FontLiteralText(*answer) : "nothing";
  }
  std::string top_;
};

TEST_F(OptionWidgetsTest, ToggleWritesOneAndZero) {
  tk::TextVariable value("0");
  OptionToggle toggle(top_, "Sound on");
  // The toggle's constructor takes no variable, so the test links one to the inner checkbutton
  // itself, before the first click.
  tcl().Call({toggle.checkbutton(), "configure", "-variable", value.name(), "-anchor", "w"});
  Show(toggle.path());
  // The label "Sound on" is not the checkbutton's own text.
  EXPECT_EQ(Cget(toggle.checkbutton(), "-text"), "");
  Click(toggle.checkbutton());
  EXPECT_EQ(value.Get(), "1");
  Click(toggle.checkbutton());
  EXPECT_EQ(value.Get(), "0");
}

TEST_F(OptionWidgetsTest, ColorButtonCancelAndChoiceInBothModes) {
  struct Case {
    std::string what;
    bool hex;
    bool cancel;
    std::string expected_value;
    std::string expected_swatch;
  };
  // In hex mode the variable's form and Tk's form differ: 0xff0000 is offered to the chooser as
  // #ff0000, and the chosen #1020ff is stored as 0x1020ff, while the swatch keeps the # form.
  const std::vector<Case> cases = {
      {"plain, cancelled", false, true, "red", "red"},
      {"plain, chosen", false, false, "#1020ff", "#1020ff"},
      {"hex, cancelled", true, true, "0xff0000", "#ff0000"},
      {"hex, chosen", true, false, "0x1020ff", "#1020ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::TextVariable variable(c.hex ? "0xff0000" : "red");
    int commands = 0;
    std::vector<std::string> initial_colours;
    // Answers in place of the colour dialog for as long as it is in scope, so it has to outlive
    // the click below. It also records the colour each request starts from.
    tk::ScopedColorChooser chooser([&](const tk::ColorRequest& r) -> std::optional<tk::ChosenColor> {
      initial_colours.push_back(r.initial);
      if (c.cancel) return std::nullopt;
      // The three numbers and the text name one colour: 16, 32 and 255 are 10, 20 and ff in hex.
      return tk::ChosenColor{16, 32, 255, "#1020ff"};
    });
    OptionColorButton row(top_, {.variable = &variable, .command = [&] { ++commands; }, .hex = c.hex,
                                 .label = "Pen"});
    Show(row.path());
    Click(row.button());
    // The command runs once per press, after a cancel too. The count starts at 0 before the row is
    // built, so a call during construction would also show here.
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(initial_colours, std::vector<std::string>{c.hex ? "#ff0000" : "red"});
    EXPECT_EQ(row.get(), c.expected_value);
    EXPECT_EQ(variable.Get(), c.expected_value);
    EXPECT_EQ(Cget(row.button(), "-text"), c.expected_value);
    EXPECT_EQ(Cget(row.swatch(), "-background"), c.expected_swatch);
    if (!c.cancel) SaveScreenshot(top_, c.hex ? "color_button_hex" : "color_button_plain");
  }
}

// The colour button is not driven by its variable: it writes to it, but a later write by someone
// else changes neither the value nor the look. Only set() moves row and variable together.
TEST_F(OptionWidgetsTest, ColorButtonIgnoresOutsideWritesButFollowsSet) {
  tk::TextVariable variable("red");
  OptionColorButton row(top_, {.variable = &variable});
  Show(row.path());
  variable.Set("blue");
  // At this point the two disagree: the variable holds "blue" and the row still answers "red".
  EXPECT_EQ(row.get(), "red");
  EXPECT_EQ(Cget(row.button(), "-text"), "red");
  EXPECT_EQ(Cget(row.swatch(), "-background"), "red");
  row.set("green");
  EXPECT_EQ(variable.Get(), "green");
  EXPECT_EQ(Cget(row.button(), "-text"), "green");
  EXPECT_EQ(Cget(row.swatch(), "-background"), "green");
}

TEST_F(OptionWidgetsTest, ColorButtonShowsTextThatIsNoColourWithoutError) {
  for (bool hex : {false, true}) {
    tk::TextVariable variable;
    OptionColorButton row(top_, {.variable = &variable, .hex = hex});
    // Read before any set(), as this is the background the swatch must return to for a text that
    // is no colour.
    std::string plain_background = Cget(row.swatch(), "-background");
    for (const std::string text : {"#zzz", "[exit]", "0x12345", "0xgg0000", "", "$x {y"}) {
      SCOPED_TRACE(text + (hex ? " (hex)" : ""));
      // A valid colour comes first so that the swatch has something to lose; otherwise a row that
      // merely ignored the bad text would pass the background check.
      row.set("green");
      row.set(text);
      EXPECT_EQ(Cget(row.button(), "-text"), text);
      EXPECT_EQ(Cget(row.swatch(), "-background"), plain_background);
      EXPECT_EQ(variable.Get(), text);
      // The chooser is not asked to start from it.
      std::vector<std::string> initial;
      tk::ScopedColorChooser chooser([&](const tk::ColorRequest& r) -> std::optional<tk::ChosenColor> {
        initial.push_back(r.initial);
        return std::nullopt;
      });
      row.Press();
      // One request was made, and its start colour is empty rather than the unusable text.
      EXPECT_EQ(initial, std::vector<std::string>{""});
    }
  }
}

// The font button's look: the button's font and colours.
struct Look {
  std::string font;
  std::string foreground;
  std::string text;
};

// Unlike the colour button, the font button follows each write to its variable, and its dialog
// does too.
TEST_F(OptionWidgetsTest, FontButtonFollowsItsVariable) {
  struct Case {
    std::string literal;
    std::string expected_font;        // the button's -font
    std::string expected_foreground;  // "" for Tk's default
    std::string expected_dialog;      // the dialog's value after the write
  };
  // The options the dialog answers with when the literal gives none. A literal that sets one of
  // them, such as foreground red in the last case, replaces that one and leaves the other three.
  const std::string kBaseDialog =
      "{'foreground': 'black', 'relief': 'flat', 'background': 'lightgrey', 'borderwidth': 1}";
  const std::vector<Case> cases = {
      {"('Courier', 10)", tk::FontDescription("Courier", 10), "", "(('Courier', 10), " + kBaseDialog + ")"},
      {"('Courier',)", tk::FontDescription("Courier", 0), "", "(('Courier', 12), " + kBaseDialog + ")"},
      {"(('Courier', 10, 'Bold'), {'foreground': 'red'})", tk::FontDescription("Courier", 10, {"bold"}), "red",
       "(('Courier', 10, 'bold'), {'foreground': 'red', 'relief': 'flat', 'background': 'lightgrey', "
       "'borderwidth': 1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    tk::TextVariable variable;
    OptionFontButton row(top_, {.variable = &variable});
    // Taken before the write, which may change it; a case with an empty expected foreground is
    // compared with this.
    std::string default_foreground = Cget(row.button(), "-foreground");
    variable.Set(c.literal);
    EXPECT_EQ(Cget(row.button(), "-text"), "Click to set");
    EXPECT_EQ(Cget(row.button(), "-font"), c.expected_font);
    EXPECT_EQ(Cget(row.button(), "-foreground"),
              c.expected_foreground.empty() ? default_foreground : c.expected_foreground);
    EXPECT_EQ(DialogAnswer(row), c.expected_dialog);
  }
}

// The dialog is built at the first press, not with the button, and then
// reused; built late it holds what the variable's writes gave it, as one
// built at once would.
TEST_F(OptionWidgetsTest, FontButtonBuildsItsDialogAtTheFirstPress) {
  // Counts the toplevels below a window at any depth, without the window itself. A child is a
  // toplevel when winfo toplevel gives back its own path.
  tcl().EvalScript(
      "proc count_toplevels {w} {set n 0; foreach c [winfo children $w] {"
      " if {[winfo toplevel $c] eq $c} {incr n}; incr n [count_toplevels $c]}; return $n}");
  const std::vector<std::vector<std::string>> writes = {
      {"('Courier', 10)"},
      {"(('Courier', 10, 'bold', 'italic'), {'foreground': 'red', 'relief': 'sunken'})", "('Helvetica', 12)"},
      {"(('Times', 9, 'underline'), {'background': 'white', 'borderwidth': 3})",
       "(('Times', 11), {'relief': 'no such relief', 'foreground': 'blue'})", "('Courier',)"},
  };
  // The last sequence ends in a literal that names a family only, so a late dialog given just the
  // final write could differ from one that took all three.
  for (const std::vector<std::string>& sequence : writes) {
    SCOPED_TRACE(sequence.back());
    tk::TextVariable early_variable, late_variable;
    OptionFontButton early(top_, {.variable = &early_variable});
    early.dlg();  // built before the writes
    OptionFontButton late(top_, {.variable = &late_variable});
    for (const std::string& literal : sequence) {
      early_variable.Set(literal);
      late_variable.Set(literal);
    }
    EXPECT_EQ(DialogAnswer(late), DialogAnswer(early));
  }
  std::vector<std::unique_ptr<OptionFontButton>> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back(std::make_unique<OptionFontButton>(top_, OptionFontButtonOptions{}));
  // Counted after the ten rows exist. Had a row built its dialog at once, that dialog would
  // already be included and the first press would not add one.
  const std::string before = tcl().Call({"count_toplevels", top_});
  Show(rows[3]->path());
  for (int press = 0; press < 2; ++press) {
    OnNextModal([&](const std::string& window) { PressButton(window, "Cancel"); });
    Click(rows[3]->button());
    // Both presses expect the same count: the first adds one toplevel, and a second dialog instead
    // of a reused one would make it two.
    EXPECT_EQ(std::stoi(tcl().Call({"count_toplevels", top_})), std::stoi(before) + 1);
  }
}

TEST_F(OptionWidgetsTest, FontButtonWritesThePairOnOkAndNothingOnCancel) {
  tk::TextVariable variable("('Courier', 10)");
  OptionFontButton row(top_, {.variable = &variable, .label = "Heading"});
  Show(row.path());
  OnNextModal([&](const std::string& window) { PressButton(window, "Cancel"); });
  Click(row.button());
  EXPECT_EQ(variable.Get(), "('Courier', 10)");
  OnNextModal([&](const std::string& window) { CloseWindow(window); });
  Click(row.button());
  EXPECT_EQ(variable.Get(), "('Courier', 10)");

  // The style button is invoked from inside the handler, while the dialog is up, so that the
  // change is part of what OK returns.
  OnNextModal([&](const std::string& window) {
    tcl().Call({row.dlg().StyleButton("bold"), "invoke"});
    SaveScreenshot(window, "font_chooser_from_button");
    PressButton(window, "OK");
  });
  Click(row.button());
  // The variable held a plain font tuple; OK writes the pair form with all four options, including
  // those nobody touched.
  EXPECT_EQ(variable.Get(),
            "(('Courier', 10, 'bold'), {'foreground': 'black', 'relief': 'flat', 'background': 'lightgrey', "
            "'borderwidth': 1})");
  EXPECT_EQ(Cget(row.button(), "-font"), tk::FontDescription("Courier", 10, {"bold"}));
  EXPECT_EQ(Cget(row.button(), "-background"), "lightgrey");

  variable.Set("(('helvetica', 14, 'bold'), {'foreground': 'red', 'background': 'white'})");
  tcl().Update();
  SaveScreenshot(top_, "font_button_bold_red");
  // The active foreground takes the colour as well, so the text stays red with the pointer over
  // the button.
  EXPECT_EQ(Cget(row.button(), "-activeforeground"), "red");
  EXPECT_EQ(Cget(row.button(), "-background"), "white");
}

TEST_F(OptionWidgetsTest, FontButtonSurvivesHostileLiterals) {
  tk::TextVariable variable("('Courier', 10)");
  OptionFontButton row(top_, {.variable = &variable});
  Show(row.path());
  // Font and dialog answer are taken while the variable holds a good literal; each refused text
  // below must leave both as they are.
  const std::string kept_font = Cget(row.button(), "-font");
  const std::string kept_dialog = DialogAnswer(row);
  // Not font literals, or not fonts: nothing changes.
  const std::vector<std::string> refused = {
      std::string(100000, '(') + "'a'" + std::string(100000, ')'),
      "__import__('os').system('exit')",
      "[exit]",
      "('Courier', 10",
      "12",
      "{'foreground': 'red'}",
  };
  for (const std::string& text : refused) {
    // Cut to 40 characters because the first text is 200,003 long: 100,000 brackets on each side
    // of a quoted letter.
    SCOPED_TRACE(text.substr(0, 40));
    variable.Set(text);
    EXPECT_EQ(Cget(row.button(), "-font"), kept_font);
    EXPECT_EQ(DialogAnswer(row), kept_dialog);
  }
  // Literals with parts Tk cannot show: the button leaves those parts out.
  struct Case {
    std::string literal;
    std::string expected_dialog;
  };
  const std::string big_family(1 << 20, 'f');
  const std::vector<Case> shown = {
      {"('Courier', 1000000000000000000000000000000)", "(('Courier', 10), "},
      {"('Courier', -5)", "(('Courier', -5), "},
      {"(('Courier', 10), {'foreground': '[exit]', 'background': '#zzz', 'relief': 'bogus', "
       "'borderwidth': 100000})",
       "(('Courier', 10), {'foreground': '[exit]', 'relief': 'flat', 'background': '#zzz', 'borderwidth': "
       "100000})"},
  };
  // The cases share one row, so their order counts: the size beyond 64 bits leaves the 10 the
  // dialog already held, not the 12 of a fresh one. Colours Tk cannot show stay in the dialog as
  // text, while an unknown relief becomes flat.
  for (const Case& c : shown) {
    SCOPED_TRACE(c.literal);
    variable.Set(c.literal);
    std::string dialog = DialogAnswer(row);
    // Compares only the start of the answer, as two of the cases stop after the font tuple.
    EXPECT_EQ(dialog.substr(0, c.expected_dialog.size()), c.expected_dialog);
    tcl().Update();
  }
  EXPECT_EQ(Cget(row.button(), "-relief"), "flat");
  // Families full of Tcl's special characters are only names.
  for (const std::string family : {"{[exit]}", "}", "a\\", "$x y", "\"quoted\""}) {
    SCOPED_TRACE(family);
    // Built by FontLiteralText rather than by hand, so that quotes and backslashes in the family
    // are escaped into a valid literal.
    variable.Set(prefs::FontLiteralText(Value::Tuple({Value::Text(family), Value::Int(11)})));
    EXPECT_EQ(row.dlg().options().family, family);
    tcl().Update();
  }
  variable.Set(prefs::FontLiteralText(Value::Tuple({Value::Text(big_family), Value::Int(10)})));
  // Comparing lengths keeps a failure from printing two texts of 1,048,576 characters.
  EXPECT_EQ(row.dlg().options().family.size(), big_family.size());
  tcl().Update();
}

}  // namespace
}  // namespace velmora::prefeditor
