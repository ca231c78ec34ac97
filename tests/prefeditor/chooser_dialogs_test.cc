// The font and text-style chooser dialogs, driven with real events.
#include <gtest/gtest.h>

#include "click.h"
#include "common/text.h"
#include "prefeditor/font_chooser_dialog.h"
#include "prefeditor/tag_attribute_chooser_dialog.h"
#include "prefs/font_literal.h"
#include "support/gui_harness.h"
#include "tk/font.h"

namespace velmora::prefeditor {
namespace {

using testing::Click;
using tk::testing::CloseWindow;
using tk::testing::FocusWindow;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::PressKey;
using tk::testing::SaveScreenshot;
using tk::testing::TypeText;

std::string Literal(const std::optional<Value>& v) { return v ? prefs::FontLiteralText(*v) : "nothing"; }

// Drives the dialogs through Tk events, so the widgets' own bindings do the work and the tests see
// the same order of steps as a person's clicks and keys would cause.
class ChooserDialogsTest : public tk::testing::GuiTest {
 protected:
  // A real click on line `index` of a list box.
  void ClickLine(const std::string& listbox, int index) {
    // Tk gives an empty bbox for a line that is scrolled out of view, so the line is brought into
    // view first and the idle tasks bring the layout up to date.
    tcl().Call({listbox, "see", index});
    tcl().UpdateIdleTasks();
    std::vector<std::string> box = tcl().CallList({listbox, "bbox", index});
    // A failed ASSERT leaves only this helper; the calling test runs on without the click.
    ASSERT_EQ(box.size(), 4u);
    // The bbox is x, y, width and height. A box of 3 20 50 16 gives a click at x 5, y 28: just
    // inside the text and halfway down the line.
    int x = std::stoi(box[0]) + 2, y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
    tcl().Call({"event", "generate", listbox, "<ButtonPress-1>", "-x", x, "-y", y});
    // State 256 says that button 1 was down until this release, as a real release event reports
    // it.
    tcl().Call({"event", "generate", listbox, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 256});
    tcl().Update();
  }
  // Replaces an entry's text by typing, as a person would.
  void Retype(const std::string& entry, std::string_view text) {
    FocusWindow(entry);
    PressKey(entry, "End");
    // Counted in characters before the first BackSpace, as each key removes one. The field passes
    // through every shorter text on the way, so the dialog may react to those before the new text
    // is typed.
    int length = std::stoi(tcl().Call({"string", "length", tcl().Call({entry, "get"})}));
    for (int i = 0; i < length; ++i) PressKey(entry, "BackSpace");
    TypeText(entry, text);
    tcl().Update();
  }
  // Reads the font the example is drawn with, not the dialog's options, so a test can tell whether
  // a change reached the screen.
  std::string ExampleFont(FontChooserDialog& dlg) {
    return tcl().Call({dlg.example(), "tag", "cget", "example", "-font"});
  }
};

// The styles come back in one fixed order whatever the order of the clicks: italic then bold still
// gives 'bold', 'italic'.
TEST_F(ChooserDialogsTest, FontChooserReturnsItsSettingsOnOk) {
  struct Case {
    std::string what;
    std::vector<std::string> styles_clicked;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, "('helvetica', 12)"},
      {"italic then bold", {"italic", "bold"}, "('helvetica', 12, 'bold', 'italic')"},
      {"every style", {"overstrike", "underline", "italic", "bold"},
       "('helvetica', 12, 'bold', 'italic', 'underline', 'overstrike')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case, because a dialog keeps its settings between activations and the
    // style buttons would start out pressed.
    FontChooserDialog dlg;
    EXPECT_EQ(tcl().Call({"wm", "title", dlg.dialog().window()}), "Font Chooser");
    // Set before activate(), which returns only once a button has closed the dialog; the handler
    // acts while it is open.
    OnNextModal([&](const std::string& window) {
      for (const std::string& style : c.styles_clicked) Click(dlg.StyleButton(style));
      if (c.styles_clicked.size() == 2) SaveScreenshot(window, "font_chooser");
      PressButton(window, "OK");
    });
    EXPECT_EQ(Literal(dlg.activate()), c.expected);
  }
}

TEST_F(ChooserDialogsTest, ReturnPressesTheDefaultButtonAndOnlyOkGivesAValue) {
  // The default button counts from zero, so 1 is "OK" here. The brackets and braces in the title
  // mean something to Tcl and must come back as plain characters.
  FontChooserDialog dlg({.title = "Pick [a] {font}", .buttons = {"Apply", "OK", "Cancel"}, .defaultbutton = 1});
  EXPECT_EQ(tcl().Call({"wm", "title", dlg.dialog().window()}), "Pick [a] {font}");
  OnNextModal([&](const std::string& window) {
    FocusWindow(window);
    // The key goes to whichever widget holds the focus, so Return has to work from there and not
    // only on the button itself.
    PressKey(tcl().Call({"focus"}), "Return");
  });
  EXPECT_EQ(Literal(dlg.activate()), "('helvetica', 12)");
  OnNextModal([&](const std::string& window) { PressButton(window, "Apply"); });
  // "Apply" closes the dialog too, but any button other than "OK" yields no value.
  EXPECT_EQ(Literal(dlg.activate()), "nothing");
}

TEST_F(ChooserDialogsTest, ExampleShowsFourLinesInItsTag) {
  FontChooserDialog dlg;
  EXPECT_EQ(tcl().Call({dlg.example(), "get", "1.0", "end-1c"}),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n0123456789\n!@#$%^&*()-_=+[]{}\\|,.<>/?");
  // The tag must cover the whole text with Tk's own closing newline: four lines give one range
  // from 1.0 to 5.0.
  EXPECT_EQ(tcl().CallList({dlg.example(), "tag", "ranges", "example"}),
            (std::vector<std::string>{"1.0", tcl().Call({dlg.example(), "index", "end"})}));
  EXPECT_EQ(tcl().Call({dlg.example(), "cget", "-state"}), "disabled");
  EXPECT_EQ(tcl().Call({dlg.example(), "tag", "cget", "example", "-lmargin2"}), "5");
  EXPECT_EQ(tcl().Call({dlg.example(), "tag", "cget", "example", "-font"}), tk::FontDescription("helvetica", 12));
}

TEST_F(ChooserDialogsTest, SizeFieldTakesTypedAndListedWholeNumbers) {
  FontChooserDialog dlg;
  std::string shown_before;
  OnNextModal([&](const std::string& window) {
    // 72 lies beyond 50, the last size in the list, so a typed size is not held to the listed
    // ones.
    Retype(dlg.size().path(), "72");
    EXPECT_EQ(dlg.options().size, 72);
    std::string font72 = ExampleFont(dlg);
    // Text that is no whole number: the option and the example stay.
    PressKey(dlg.size().path(), "End");
    TypeText(dlg.size().path(), "x");
    EXPECT_EQ(dlg.options().size, 72);
    EXPECT_EQ(ExampleFont(dlg), font72);
    // Clears all three characters of "72x", so that the field and the option agree again before
    // OK.
    Retype(dlg.size().path(), "72");
    PressButton(window, "OK");
  });
  EXPECT_EQ(Literal(dlg.activate()), "('helvetica', 72)");
  EXPECT_EQ(dlg.size().Values().front(), "1");
  EXPECT_EQ(dlg.size().Values().back(), "50");
}

TEST_F(ChooserDialogsTest, CancelKeepsTheChoiceForTheNextActivation) {
  FontChooserDialog dlg;
  std::vector<std::string> families = dlg.family().Items();
  // With no families the index below would be -1, so the test stops here.
  ASSERT_FALSE(families.empty());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  // An index into Items() is also the line number in the list box, which lets one number serve for
  // the click and for the selection check.
  int chosen = static_cast<int>(families.size()) - 1;
  OnNextModal([&](const std::string& window) {
    ClickLine(dlg.family().listbox(), chosen);
    PressButton(window, "Cancel");
  });
  EXPECT_EQ(Literal(dlg.activate()), "nothing");
  // Cancel withholds the result only; the clicked family stays in the options and is selected
  // again at the next activation.
  EXPECT_EQ(dlg.options().family, families[chosen]);

  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(dlg.family().Selection(), std::vector<int>{chosen});
    CloseWindow(window);
  });
  EXPECT_EQ(Literal(dlg.activate()), "nothing");  // the close control, like Cancel
}

TEST_F(ChooserDialogsTest, ConfiguredFamilyIsFoundWithoutRegardToCase) {
  FontChooserDialog dlg;
  std::vector<std::string> families = dlg.family().Items();
  std::vector<std::string> wanted = {"Courier", "DejaVu Sans Mono"};  // Courier where installed
  int tried = 0;
  for (const std::string& family : wanted) {
    auto it = std::find(families.begin(), families.end(), family);
    // A family that is not installed is passed over; the check on `tried` after the loop keeps the
    // test from passing with nothing tested.
    if (it == families.end()) continue;
    SCOPED_TRACE(family);
    ++tried;
    int index = static_cast<int>(it - families.begin());
    // "Courier" is configured as "COURIER", yet line "Courier" must be selected.
    dlg.configure({.family = AsciiUpper(family), .size = 20});
    OnNextModal([&](const std::string& window) {
      EXPECT_EQ(dlg.family().Selection(), std::vector<int>{index});
      // Scrolled into view (at the top when the list is longer than its window).
      EXPECT_EQ(tcl().CallList({dlg.family().listbox(), "bbox", index}).size(), 4u);
      // The index of the first visible line can't exceed the wanted one if that line is in view.
      EXPECT_LE(dlg.family().FirstVisible(), index);
      EXPECT_EQ(tcl().Call({dlg.size().path(), "get"}), "20");
      PressButton(window, "OK");
    });
    // The value keeps the configured spelling, not the one in the list: ('COURIER', 20).
    EXPECT_EQ(Literal(dlg.activate()), "('" + AsciiUpper(family) + "', 20)");
  }
  EXPECT_GT(tried, 0);

  // A family the list lacks selects nothing; the example still uses it.
  dlg.configure({.family = "No Such Family"});
  OnNextModal([&](const std::string& window) {
    EXPECT_TRUE(dlg.family().Selection().empty());
    EXPECT_NE(ExampleFont(dlg).find("No Such Family"), std::string::npos);
    PressButton(window, "OK");
  });
  // configure() changed the family alone, so the size is still the 20 set in the loop.
  EXPECT_EQ(Literal(dlg.activate()), "('No Such Family', 20)");
}

TEST_F(ChooserDialogsTest, TextStyleDialogReturnsThePairInLiteralOrder) {
  TagAttributeChooserDialog dlg;
  OnNextModal([&](const std::string& window) {
    SaveScreenshot(window, "text_style_font_page");
    dlg.notebook().SelectPage("Text Tag Parameters");
    SaveScreenshot(window, "text_style_tag_page");
    PressButton(window, "OK");
  });
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(Literal(dlg.activate()),
            "(('helvetica', 12), {'foreground': 'black', 'relief': 'flat', 'background': 'lightgrey', "
            "'borderwidth': 1})");
  OnNextModal([&](const std::string& window) {
    // The first round ended on the tag page, and Click needs the bold button laid out on a visible
    // page.
    dlg.notebook().SelectPage("Font Parameters");
    Click(dlg.StyleButton("bold"));
    PressButton(window, "OK");
  });
  // The second round starts from the settings of the first, so one click adds 'bold' and the rest
  // is unchanged.
  EXPECT_EQ(Literal(dlg.activate()),
            "(('helvetica', 12, 'bold'), {'foreground': 'black', 'relief': 'flat', 'background': "
            "'lightgrey', 'borderwidth': 1})");
}

TEST_F(ChooserDialogsTest, TagFieldsUpdateTheExampleAndKeepTheLastValidSetting) {
  TagAttributeChooserDialog dlg;
  auto tag = [&](const char* option) {
    return tcl().Call({dlg.example(), "tag", "cget", "example", option});
  };
  OnNextModal([&](const std::string& window) {
    dlg.notebook().SelectPage("Text Tag Parameters");
    tcl().Update();
    FocusWindow(dlg.borderwidth().path());
    // The border width starts at 1, so one step up gives 2.
    PressKey(dlg.borderwidth().path(), "Up");
    EXPECT_EQ(tag("-borderwidth"), "2");
    Retype(dlg.borderwidth().path(), "4");
    EXPECT_EQ(tag("-borderwidth"), "4");
    // Typing passes through the valid "4" before "4q", and it is this 4 that stays.
    Retype(dlg.borderwidth().path(), "4q");
    EXPECT_EQ(tag("-borderwidth"), "4");
    Retype(dlg.borderwidth().path(), "3");
    Retype(dlg.relief().path(), "groove");
    EXPECT_EQ(tag("-relief"), "groove");
    // None of the texts between "groove" and "bogus" is a relief Tk knows, so the tag holds on to
    // "groove".
    Retype(dlg.relief().path(), "bogus");
    EXPECT_EQ(tag("-relief"), "groove");
    PressButton(window, "OK");
  });
  // The relief field still reads "bogus" when OK is pressed; the result takes the last valid
  // setting, not the field's text.
  EXPECT_EQ(Literal(dlg.activate()),
            "(('helvetica', 12), {'foreground': 'black', 'relief': 'groove', 'background': 'lightgrey', "
            "'borderwidth': 3})");
  EXPECT_EQ(tag("-background"), "lightgrey");
  EXPECT_EQ(tag("-foreground"), "black");
}

TEST_F(ChooserDialogsTest, FirstShownCentredAThirdDownThenWhereLeft) {
  FontChooserDialog dlg;
  std::string window = dlg.dialog().window();
  auto number = [&](const char* what) { return std::stoi(tcl().Call({"winfo", what, window})); };
  OnNextModal([&](const std::string& w) {
    // The space left over beside the window is split in two, the space above and below it in
    // three. A window 400 wide on a screen of 1280 leaves 880 and so starts at 440; 600 free in
    // height puts it at 200.
    int free_width = number("screenwidth") - number("width");
    int free_height = number("screenheight") - number("height");
    EXPECT_NEAR(number("rootx"), free_width / 2, 12);
    // The wider tolerance leaves room for a title bar: rooty is measured at the window's contents,
    // below the frame.
    EXPECT_NEAR(number("rooty"), free_height / 3, 40);
    tcl().Call({"wm", "geometry", w, "+20+30"});
    // A window manager moves the window in its own time, so the new place must be seen before
    // Cancel closes the dialog.
    tk::testing::WaitUntil([&] { return number("rootx") < 60; });
    PressButton(w, "Cancel");
  });
  dlg.activate();
  OnNextModal([&](const std::string& w) {
    // Not exactly 20 and 30, as the frame adds its own width and height to the position of the
    // contents.
    EXPECT_LT(number("rootx"), 60);
    EXPECT_LT(number("rooty"), 90);
    PressButton(w, "Cancel");
  });
  dlg.activate();
}

}  // namespace
}  // namespace velmora::prefeditor
