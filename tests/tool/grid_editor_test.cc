// The grid editor driven as a person would: real key events into its cells,
// its buttons pressed, its close control used.
#include "tool/gui/grid_editor.h"

#include <gtest/gtest.h>

#include "support/gui_harness.h"
#include "tk/widget.h"

namespace velmora::tool {
namespace {

using tk::testing::FindWidgets;
using tk::testing::FocusWindow;
using tk::testing::IsPink;
using tk::testing::OnNextModal;
using tk::testing::PressButton;
using tk::testing::PressKey;
using tk::testing::ReadEntry;
using tk::testing::TypeText;

// The tests pass this name to the editor, which shows it as the window title, and LastSettings
// also puts it in the dictionary under "__filename".
constexpr char kFile[] = "C:\\Velmora\\CLIENTS\\jdoe\\SMR\\lastset.6i";

// Each list is text with one item per trace, joined by "|". The volume, display.mode and
// __filename keys have no row in the grid; they are there so that tests can see the editor leave
// other keys alone. Volume keeps two items whatever the number of traces, so its length need not
// match the other lists.
ConfigDict LastSettings(const std::string& threshold, const std::string& scale,
                        const std::string& low, const std::string& high) {
  ConfigDict ls;
  ls.Set("settings.threshold", threshold);
  ls.Set("settings.scale", scale);
  ls.Set("settings.volume", "3|4");
  ls.Set("settings.lowfreq", low);
  ls.Set("settings.highfreq", high);
  ls.Set("display.mode", "2");
  ls.Set("__filename", kFile);
  return ls;
}

// The tests share one pattern: OnNextModal registers a callback, then Run() or edit() opens the
// dialog, and the callback works the dialog and closes it so that the call can return. The
// callback has to be registered first, because the test's own code does not go on while the dialog
// is open.
class GridEditorTest : public tk::testing::GuiTest {
 protected:
  // Empties a decimal cell by key (select all, BackSpace) when it is not empty.
  void Clear(tk::ValidatedEntry& cell) {
    // Tk entries select their whole text on Control-slash, so a single BackSpace then removes
    // everything as one edit. A decimal cell accepts the empty text as partial; a scale cell
    // refuses it and keeps its value.
    FocusWindow(cell.path());
    PressKey(cell.path(), "Control-slash");
    PressKey(cell.path(), "BackSpace");
  }
  // A running count, so tests take a reading before and after a step and compare the difference.
  uint64_t Bells() { return tcl().bell_count(); }
  // For Tcl commands that answer with a whole number, such as winfo rootx; std::stoi throws if the
  // answer is anything else.
  int Number(std::initializer_list<tk::Word> words) { return std::stoi(tcl().Call(words)); }
  // Waits for the X server to give `widget` the focus.
  bool FocusOn(const std::string& widget) {
    // The focus moves by events from the X server, so a single look right after a key press could
    // come too early; this asks again until the answer fits or the time is up, and then gives
    // false.
    return tk::testing::WaitUntil([&] { return tcl().Call({"focus"}) == widget; }, 3000);
  }
};

// One row of the decimal rule: keys pressed into an empty threshold cell
// ("key:Home" for a named key, anything else typed), and what stays.
struct DecimalCase {
  // Shown by SCOPED_TRACE when a check in this case fails.
  const char* name;
  // Sent one after the other, so the text after each key is judged by itself, not just the final
  // one.
  std::vector<std::string> keys;
  std::string text;
  Validity validity;
  // Counts the refused keys of the case. Each must leave the text as it was and ring the bell
  // once.
  int refused;
};

// Partial means a text that is not a number yet but may be on the way to one: it is accepted as
// typed but shown pink. A key that would give a text outside the rule, or a number below zero or
// beyond a double, is refused.
TEST_F(GridEditorTest, DecimalRuleByKeyEvents) {
  using V = Validity;
  // The order of the keys decides the outcome. For "-1e5" the texts "1", "1e" and "-1e" are
  // accepted, then the 5 would make -100000, which is below zero, so "-1e" stays with one refusal.
  // "-5" fails for the same reason while "-0" passes. For 1e999 the text grows to "1e99", and the
  // third 9 would overflow a double. In "inf" and "nan" each letter is refused against a cell that
  // is still empty, hence three refusals.
  const DecimalCase cases[] = {
      {"lone sign", {"-"}, "-", V::kPartial, 0},
      {"typing 5 after a lone minus is refused", {"-", "5"}, "-", V::kPartial, 1},
      {"lone point", {"."}, ".", V::kPartial, 0},
      {"sign and point", {"-", "."}, "-.", V::kPartial, 0},
      {"plus sign and point", {"+", "."}, "+.", V::kPartial, 0},
      {"white space alone", {" "}, " ", V::kPartial, 0},
      {"two blanks", {" ", " "}, "  ", V::kPartial, 0},
      {"unfinished exponent", {"1", "e"}, "1e", V::kPartial, 0},
      {"exponent with sign", {"1", "e", "+"}, "1e+", V::kPartial, 0},
      {"exponent with minus", {"2", "E", "-"}, "2E-", V::kPartial, 0},
      {"negative with unfinished exponent", {"1", "e", "key:Home", "-"}, "-1e", V::kPartial, 0},
      {"-1e5 refused once the exponent is complete",
       {"1", "e", "key:Home", "-", "key:End", "5"}, "-1e", V::kPartial, 1},
      {"second point refused", {"1", ".", "5", "."}, "1.5", V::kValid, 1},
      {"comma refused", {"1", ","}, "1", V::kValid, 1},
      {"letters refused", {"1", "x", "a"}, "1", V::kValid, 2},
      {"letter alone refused", {"q"}, "", V::kPartial, 1},
      {"inf refused", {"i", "n", "f"}, "", V::kPartial, 3},
      {"nan refused", {"n", "a", "n"}, "", V::kPartial, 3},
      {"digits after a space refused", {"5", " ", "5"}, "5 ", V::kValid, 1},
      {"blank before a number", {" ", "5"}, " 5", V::kValid, 0},
      {"zero", {"0"}, "0", V::kValid, 0},
      {"zero point zero", {"0", ".", "0"}, "0.0", V::kValid, 0},
      {"negative zero counts as zero", {"-", "0"}, "-0", V::kValid, 0},
      {"1e3", {"1", "e", "3"}, "1e3", V::kValid, 0},
      {"point first", {".", "5"}, ".5", V::kValid, 0},
      {"trailing point", {"7", "."}, "7.", V::kValid, 0},
      {"a value beyond a double refused", {"1", "e", "9", "9", "9"}, "1e99", V::kValid, 1},
  };
  ConfigDict ls = LastSettings("7.5", "10", "4", "7");
  // The arguments are the parent window, the dictionary to edit, the stage format for the headings
  // (empty here) and the title. The dictionary is the caller's own: after OK the new lists are
  // found in ls.
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    // All cases share this one cell, so each starts by clearing what the case before it left.
    tk::ValidatedEntry& cell = editor.Cell(0, 0);
    for (const DecimalCase& c : cases) {
      SCOPED_TRACE(c.name);
      Clear(cell);
      ASSERT_EQ(cell.Text(), "");
      // Both counts go on from case to case, so the checks below use the difference from these
      // readings.
      int refused_before = cell.refused_count();
      uint64_t bells_before = Bells();
      for (const std::string& key : c.keys) {
        // substr(4) drops the "key:" prefix, so "key:Home" presses Home.
        if (key.starts_with("key:")) PressKey(cell.path(), key.substr(4));
        else TypeText(cell.path(), key);
      }
      EXPECT_EQ(cell.Text(), c.text);
      EXPECT_EQ(cell.validity(), c.validity);
      EXPECT_EQ(cell.refused_count() - refused_before, c.refused);
      EXPECT_EQ(Bells() - bells_before, static_cast<uint64_t>(c.refused));
      // Pink stands for everything short of valid, so a partial text is pink too, the empty cell
      // included.
      EXPECT_EQ(IsPink(cell.path()), c.validity != Validity::kValid);
    }
    PressButton(dialog, "Cancel");
  });
  // Run() gives false when the dialog was left without OK.
  EXPECT_FALSE(editor.Run());
}

// Unlike decimal cells, scale cells have no partial state: the text after each edit must itself be
// one of the allowed values, or the edit is refused. To get from one value to another, the keys
// must lead through allowed values.
TEST_F(GridEditorTest, ScaleCellsNeverPassThroughAValueThatIsNotAllowed) {
  ConfigDict ls = LastSettings("1|2", "10|10", "1|1", "2|2");
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    {
      SCOPED_TRACE("emptying is refused");
      const std::string& cell = editor.Cell(1, 0).path();
      FocusWindow(cell);
      PressKey(cell, "Control-slash");
      // Read after the select-all, so that the difference counts the BackSpace alone.
      uint64_t bells = Bells();
      PressKey(cell, "BackSpace");
      EXPECT_EQ(editor.Cell(1, 0).Text(), "10");
      EXPECT_EQ(Bells() - bells, 1u);
    }
    {
      SCOPED_TRACE("10 to 150 key by key");
      const std::string& cell = editor.Cell(1, 0).path();
      // The refusal in the block above has already been counted for this cell, so the check below
      // compares with this reading instead of with zero.
      int refused = editor.Cell(1, 0).refused_count();
      // Typing over the selection counts as one edit, from 10 straight to 5. The empty text in
      // between is not judged; otherwise it would be refused, as above.
      PressKey(cell, "Control-slash");
      TypeText(cell, "5");  // over the selected 10
      EXPECT_EQ(editor.Cell(1, 0).Text(), "5");
      PressKey(cell, "End");
      TypeText(cell, "0");
      EXPECT_EQ(editor.Cell(1, 0).Text(), "50");
      // The 1 has to come last and in front. Typed from the left, 150 would pass through 15, which
      // is not allowed, while 5, 50 and 150 all are.
      PressKey(cell, "Home");
      TypeText(cell, "1");
      EXPECT_EQ(editor.Cell(1, 0).Text(), "150");
      EXPECT_EQ(editor.Cell(1, 0).refused_count(), refused);
      EXPECT_FALSE(IsPink(cell));
    }
    {
      SCOPED_TRACE("deleting the 1 of 10 is refused, deleting the 0 is not");
      const std::string& cell = editor.Cell(1, 1).path();
      FocusWindow(cell);
      PressKey(cell, "Home");
      // Without its 1 the text would be "0", which is not an allowed value.
      PressKey(cell, "Delete");
      EXPECT_EQ(editor.Cell(1, 1).Text(), "10");
      // This cell has not been touched before, so its count can be compared with 1 directly; it
      // must still be 1 after the accepted BackSpace below.
      EXPECT_EQ(editor.Cell(1, 1).refused_count(), 1);
      PressKey(cell, "End");
      PressKey(cell, "BackSpace");
      EXPECT_EQ(editor.Cell(1, 1).Text(), "1");
      EXPECT_EQ(editor.Cell(1, 1).refused_count(), 1);
    }
    {
      SCOPED_TRACE("typing a value that is not allowed is refused");
      // The cell still holds the "1" left by the block above.
      const std::string& cell = editor.Cell(1, 1).path();
      TypeText(cell, "5");  // "15"
      EXPECT_EQ(editor.Cell(1, 1).Text(), "1");
    }
    PressButton(dialog, "OK");
  });
  ASSERT_TRUE(editor.Run());
  // Scale values are written as whole numbers, without the ".0" that the decimal lists get.
  EXPECT_EQ(ls.Get("settings.scale"), "150|1");
}

// Each letter of the format sets the heading of its column: S gives the column's number, C its
// letter. Both go by the position in the whole row, so "SSCC" gives 1, 2, C, D and not 1, 2, A, B.
// An empty format gives numbers.
TEST_F(GridEditorTest, HeadingsFollowTheStageFormat) {
  struct Case {
    const char* fmt;
    const char* threshold;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"SSCC", "1|2|3|4", {"1", "2", "C", "D"}},
      {"CSC", "1|2|3", {"A", "2", "C"}},
      {"", "1", {"1"}},
      {"C", "1", {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    std::string items = c.threshold;
    // The three empty lists are placeholders, replaced below once they have as many items as the
    // threshold list; lists of unequal length would make the editor throw.
    ConfigDict ls = LastSettings(items, "", "", "");
    // Same length in every list.
    std::string scale, low;
    // The separator goes before every item but the first. std::string around the item makes the +
    // a string concatenation, since two plain literals cannot be added.
    for (size_t i = 0; i < c.expected.size(); ++i) {
      scale += (i ? "|" : "") + std::string("10");
      low += (i ? "|" : "") + std::string("1");
    }
    // One list of ones serves for both frequencies, since this test looks at the headings alone.
    ls.Set("settings.scale", scale);
    ls.Set("settings.lowfreq", low);
    ls.Set("settings.highfreq", low);
    GridEditor editor(".", ls, c.fmt, kFile);
    OnNextModal([&](const std::string& dialog) {
      // The headings as shown, each over its column's cells.
      tcl().Update();
      std::vector<std::string> shown;
      for (size_t column = 0; column < c.expected.size(); ++column) {
        const std::string& label = editor.HeadingLabel(column);
        shown.push_back(tcl().Call({label, "cget", "-text"}));
        const std::string& cell = editor.Cell(0, column).path();
        // rootx and rooty are screen coordinates, so a label and a cell can be compared whatever
        // windows they lie in. The label's centre must fall within the width of its cell.
        int label_centre = Number({"winfo", "rootx", label}) + Number({"winfo", "width", label}) / 2;
        EXPECT_GE(label_centre, Number({"winfo", "rootx", cell}));
        EXPECT_LE(label_centre, Number({"winfo", "rootx", cell}) + Number({"winfo", "width", cell}));
        EXPECT_LT(Number({"winfo", "rooty", label}), Number({"winfo", "rooty", cell}));
      }
      EXPECT_EQ(shown, c.expected);
      PressButton(dialog, "Cancel");
    });
    editor.Run();
  }
}

TEST_F(GridEditorTest, RowLabelsAndDialogFrame) {
  ConfigDict ls = LastSettings("1|2", "10|20", "1|2", "3|4");
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    // Lets Tk finish pending layout work, so that the positions read below are final.
    tcl().Update();
    std::vector<std::string> labels;
    // The row index used with Cell() throughout: 0 threshold, 1 scale, 2 low frequency, 3 high
    // frequency.
    for (size_t row = 0; row < 4; ++row) {
      const std::string& label = editor.RowLabel(row);
      labels.push_back(tcl().Call({label, "cget", "-text"}));
      // Left of the row's first cell, on its line.
      const std::string& cell = editor.Cell(row, 0).path();
      EXPECT_LT(Number({"winfo", "rootx", label}), Number({"winfo", "rootx", cell}));
      int label_middle = Number({"winfo", "rooty", label}) + Number({"winfo", "height", label}) / 2;
      EXPECT_GE(label_middle, Number({"winfo", "rooty", cell}));
      EXPECT_LE(label_middle, Number({"winfo", "rooty", cell}) + Number({"winfo", "height", cell}));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Threshold", "Scale", "Low fr", "hi fr"}));
    EXPECT_EQ(tcl().Call({"wm", "title", dialog}), kFile);
    // The dialog is tied to the parent window that was handed to the editor.
    EXPECT_EQ(tcl().Call({"wm", "transient", dialog}), ".");
    // Placement: centred horizontally, a third of the free height above.
    int sw = std::stoi(tcl().Call({"winfo", "screenwidth", dialog}));
    int sh = std::stoi(tcl().Call({"winfo", "screenheight", dialog}));
    int w = std::stoi(tcl().Call({"winfo", "reqwidth", dialog}));
    int h = std::stoi(tcl().Call({"winfo", "reqheight", dialog}));
    auto [x, y] = tk::testing::FramePlace(dialog);
    // For example, a 400x300 dialog on a 1024x768 screen belongs at x = 312 and y = 156. Two
    // pixels of tolerance allow for rounding.
    EXPECT_NEAR(x, (sw - w) / 2, 2);
    EXPECT_NEAR(y, (sh - h) / 3, 2);
    // Buttons in a row: OK left of Cancel, on the same line.
    std::string ok = tk::testing::FindButton(dialog, "OK");
    std::string cancel = tk::testing::FindButton(dialog, "Cancel");
    EXPECT_EQ(tcl().Call({"winfo", "rooty", ok}), tcl().Call({"winfo", "rooty", cancel}));
    EXPECT_LT(std::stoi(tcl().Call({"winfo", "rootx", ok})),
              std::stoi(tcl().Call({"winfo", "rootx", cancel})));
    // Row 3 is the last row, so this puts the buttons below the whole grid.
    EXPECT_GT(std::stoi(tcl().Call({"winfo", "rooty", ok})),
              std::stoi(tcl().Call({"winfo", "rooty", editor.Cell(3, 0).path()})));
    // No default button: Return in a cell presses nothing.
    FocusWindow(editor.Cell(0, 0).path());
    PressKey(editor.Cell(0, 0).path(), "Return");
    tcl().Update();
    // Still on screen, so Return neither accepted nor cancelled the dialog.
    EXPECT_EQ(tcl().Call({"winfo", "viewable", dialog}), "1");
    // Small grids need no scroll bars.
    EXPECT_FALSE(editor.HorizontalBarShown());
    EXPECT_FALSE(editor.VerticalBarShown());
    PressButton(dialog, "Cancel");
  });
  editor.Run();
}

// Forty columns need more width than the dialog has for them, so the horizontal bar appears while
// the four rows still fit without a vertical one.
TEST_F(GridEditorTest, WideGridScrollsAndTabBringsCellsIntoView) {
  std::string threshold, scale;
  for (int i = 0; i < 40; ++i) {
    threshold += (i ? "|" : "") + std::to_string(i);
    scale += (i ? "|" : "") + std::string("20");
  }
  // The threshold list also serves for both frequency rows, which follow the same decimal rule;
  // scale needs a list of its own with allowed values.
  ConfigDict ls = LastSettings(threshold, scale, threshold, threshold);
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    EXPECT_TRUE(editor.HorizontalBarShown());
    EXPECT_FALSE(editor.VerticalBarShown());
    int screen = std::stoi(tcl().Call({"winfo", "screenwidth", dialog}));
    EXPECT_LE(std::stoi(tcl().Call({"winfo", "width", dialog})), screen);
    // Tab reaches every cell of the row, each brought into view.
    FocusWindow(editor.Cell(0, 0).path());
    // Each step starts from the cell the step before reached, so a lost focus stops the loop at
    // once instead of failing for every cell that follows.
    for (size_t i = 1; i < 40; ++i) {
      PressKey(editor.Cell(0, i - 1).path(), "Tab");
      ASSERT_TRUE(FocusOn(editor.Cell(0, i).path())) << "cell " << i;
    }
    const std::string& last = editor.Cell(0, 39).path();
    // Shift-Tab goes back over cells out of view too.
    PressKey(last, "Shift-Tab");
    EXPECT_TRUE(FocusOn(editor.Cell(0, 38).path()));
    PressKey(editor.Cell(0, 38).path(), "Tab");
    EXPECT_TRUE(FocusOn(last));
    EXPECT_EQ(tcl().Call({"winfo", "viewable", last}), "1");
    int x = std::stoi(tcl().Call({"winfo", "rootx", last}));
    int dialog_x = std::stoi(tcl().Call({"winfo", "rootx", dialog}));
    int dialog_w = std::stoi(tcl().Call({"winfo", "width", dialog}));
    // Being mapped does not show that the cell lies inside the window, so its left edge is checked
    // against the dialog's span as well.
    EXPECT_GE(x, dialog_x);
    EXPECT_LE(x, dialog_x + dialog_w);
    // From the end of a row to the start of the next, scrolled back.
    PressKey(last, "Tab");
    const std::string& next_row = editor.Cell(1, 0).path();
    EXPECT_TRUE(FocusOn(next_row));
    EXPECT_EQ(tcl().Call({"winfo", "viewable", next_row}), "1");
    // winfo viewable gives 1 when a window and all its ancestors are mapped. The 0 shows that a
    // cell scrolled out of view is unmapped, which is why the tests can use viewable to tell
    // whether the grid has scrolled to a cell.
    EXPECT_EQ(tcl().Call({"winfo", "viewable", last}), "0");
    PressButton(dialog, "Cancel");
  });
  editor.Run();
}

// The window appears once, complete: from its mapping on, it keeps the size
// and place it was mapped at (a bar added after the mapping would resize
// it, and the centring would move it), narrow and wide alike.
TEST_F(GridEditorTest, TheGridIsMappedOnceAtItsFinalSizeAndPlace) {
  // One grid that fits without a horizontal bar and one that needs it, since the bar is what could
  // change the size late.
  for (int traces : {4, 64}) {
    SCOPED_TRACE(std::to_string(traces) + " traces");
    std::string values, scale;
    for (int i = 0; i < traces; ++i) {
      values += (i ? "|" : "") + std::to_string(i) + ".5";
      scale += (i ? "|" : "") + std::string("10");
    }
    ConfigDict ls = LastSettings(values, scale, values, values);
    GridEditor editor(".", ls, "", kFile);
    // The window exists once the editor is built, before Run() shows it, so the bindings below are
    // in place when it is first mapped.
    const std::string dialog = editor.dialog().window();
    std::vector<std::string> seen;  // the window's geometry at its map and every change after
    auto record = [&, dialog](const tk::Interp::Args& f) {
      // A binding on a toplevel also receives the events of the widgets inside it, so those are
      // sorted out by %W. Changes before the mapping do not count, because nobody sees them.
      if (f.at(0) != dialog || tcl().Call({"winfo", "ismapped", dialog}) != "1") return;
      // The geometry text holds width, height and position together, so a resize and a move both
      // show up as a new entry.
      std::string now = tcl().Call({"wm", "geometry", dialog});
      // Repeated events that report the same geometry add nothing.
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    };
    tk::Bind(dialog, "<Map>", record, {"%W"}, true);
    tk::Bind(dialog, "<Configure>", record, {"%W"}, true);
    OnNextModal([&](const std::string& shown) {
      // Gives a late resize or move the chance to arrive and be recorded before the dialog closes.
      tcl().Update();
      // The 8 merely separates the two cases of the loop, 4 and 64 traces; it is not a measured
      // limit.
      EXPECT_EQ(editor.HorizontalBarShown(), traces > 8);
      PressButton(shown, "Cancel");
    });
    editor.Run();
    ASSERT_FALSE(seen.empty());
    // Exactly one geometry: the one at the mapping, with no other after it.
    EXPECT_EQ(seen.size(), 1u) << testing::PrintToString(seen);
  }
}

TEST_F(GridEditorTest, RowLabelsStayInViewWhileAWideGridScrolls) {
  std::string threshold, scale;
  for (int i = 0; i < 64; ++i) {
    threshold += (i ? "|" : "") + std::to_string(i) + ".5";
    scale += (i ? "|" : "") + std::string("10");
  }
  ConfigDict ls = LastSettings(threshold, scale, threshold, threshold);
  // The stage format may be shorter than the lists: four letters for 64 columns.
  GridEditor editor(".", ls, "CCCC", kFile);
  OnNextModal([&](const std::string& dialog) {
    ASSERT_TRUE(editor.HorizontalBarShown());
    // Shift-Tab from the first scale cell goes to the last threshold cell,
    // scrolling the grid to its far end.
    FocusWindow(editor.Cell(1, 0).path());
    // The cells are passed row by row, so the one before the first scale cell is the last
    // threshold cell, at the far right.
    PressKey(editor.Cell(1, 0).path(), "Shift-Tab");
    const std::string& last = editor.Cell(0, 63).path();
    ASSERT_TRUE(FocusOn(last));
    tcl().Update();
    // Proves that the grid really scrolled; if the first column were still in view, the label
    // checks below would show nothing.
    EXPECT_EQ(tcl().Call({"winfo", "viewable", editor.Cell(0, 0).path()}), "0");
    EXPECT_EQ(tcl().Call({"winfo", "viewable", last}), "1");
    for (size_t row = 0; row < 4; ++row) {
      SCOPED_TRACE(row);
      const std::string& label = editor.RowLabel(row);
      EXPECT_EQ(tcl().Call({"winfo", "viewable", label}), "1");
      // Left of the cells of its row, level with them.
      const std::string& cell = editor.Cell(row, 63).path();
      EXPECT_LT(Number({"winfo", "rootx", label}), Number({"winfo", "rootx", cell}));
      int label_mid = Number({"winfo", "rooty", label}) + Number({"winfo", "height", label}) / 2;
      EXPECT_GE(label_mid, Number({"winfo", "rooty", cell}));
      EXPECT_LE(label_mid, Number({"winfo", "rooty", cell}) + Number({"winfo", "height", cell}));
    }
    tk::testing::SaveScreenshot(dialog, "grid-64-traces-scrolled");
    // The grid holds what it held: OK writes every value back.
    PressButton(dialog, "OK");
  });
  ASSERT_TRUE(editor.Run());
  // The values were built in the form the editor writes, such as "63.5", so the list must come
  // back as the same text.
  EXPECT_EQ(ls.Get("settings.threshold"), threshold);
}

TEST_F(GridEditorTest, OkWithoutChangesRewritesTheFourListsInNormalForm) {
  // Every item is a valid number in an unusual form: trailing zeros, a leading zero, a plus sign,
  // blanks and exponents.
  ConfigDict ls = LastSettings("7.50|10", "010|+20", " 4 |1e3", "12.50|0.00005");
  ConfigDict* result = nullptr;
  OnNextModal([&](const std::string& dialog) { PressButton(dialog, "OK"); });
  // edit() builds and runs the dialog in one call. After OK it returns the address of the
  // dictionary it was given, and after Cancel or the close control nullptr.
  result = edit(".", ls, "", kFile);
  ASSERT_EQ(result, &ls);
  // Decimal values get the shortest text that still shows a point or an exponent: 7.50 becomes
  // 7.5, 10 becomes 10.0 and 0.00005 becomes 5e-05.
  EXPECT_EQ(ls.Get("settings.threshold"), "7.5|10.0");
  EXPECT_EQ(ls.Get("settings.scale"), "10|20");
  EXPECT_EQ(ls.Get("settings.lowfreq"), "4.0|1000.0");
  EXPECT_EQ(ls.Get("settings.highfreq"), "12.5|5e-05");
  EXPECT_EQ(ls.Get("settings.volume"), "3|4");
  EXPECT_EQ(ls.Get("display.mode"), "2");
  // The same seven keys that LastSettings sets: none added, none dropped.
  EXPECT_EQ(ls.size(), 7u);
}

// OK writes whole lists, not just the edited cells, so the untouched 7 beside the new 1e3 becomes
// 7.0 and the low frequencies change from "4|8" to "4.0|8.0".
TEST_F(GridEditorTest, EditedValuesAreWrittenBackAfterOk) {
  ConfigDict ls = LastSettings("7.5|10", "10|20", "4|8", "7|12");
  GridEditor editor(".", ls, "SC", kFile);
  OnNextModal([&](const std::string& dialog) {
    tk::ValidatedEntry& high = editor.Cell(3, 1);
    Clear(high);
    TypeText(high.path(), "1e3");
    tk::ValidatedEntry& threshold = editor.Cell(0, 0);
    Clear(threshold);
    TypeText(threshold.path(), "2.25");
    PressButton(dialog, "OK");
  });
  ASSERT_TRUE(editor.Run());
  EXPECT_EQ(ls.Get("settings.threshold"), "2.25|10.0");
  EXPECT_EQ(ls.Get("settings.highfreq"), "7.0|1000.0");
  EXPECT_EQ(ls.Get("settings.lowfreq"), "4.0|8.0");
}

// -2.5 is below zero and 30 is not an allowed scale value. Typing would refuse both, but values
// from the file are kept and shown pink, so that opening a file does not alter them.
TEST_F(GridEditorTest, RejectedStartingValuesShowPinkAndComeBackUnchanged) {
  ConfigDict ls = LastSettings("-2.5|3", "30|10", "1|2", "3|4");
  // Read before the editor is built, because the bells ring during its construction and not in
  // Run().
  uint64_t bells = Bells();
  GridEditor editor(".", ls, "", kFile);
  // One bell for each refused value as the grid is built.
  EXPECT_EQ(Bells() - bells, 2u);
  OnNextModal([&](const std::string& dialog) {
    EXPECT_TRUE(IsPink(editor.Cell(0, 0).path()));
    EXPECT_EQ(editor.Cell(0, 0).Text(), "-2.5");
    EXPECT_TRUE(IsPink(editor.Cell(1, 0).path()));
    EXPECT_EQ(editor.Cell(1, 0).Text(), "30");
    EXPECT_FALSE(IsPink(editor.Cell(1, 1).path()));
    EXPECT_FALSE(IsPink(editor.Cell(0, 1).path()));
    // OK goes through here: a complete number that breaks the rule does not hold it back, while a
    // partial or empty decimal cell does.
    PressButton(dialog, "OK");
  });
  ASSERT_TRUE(editor.Run());
  EXPECT_EQ(ls.Get("settings.scale"), "30|10");
  EXPECT_EQ(ls.Get("settings.threshold"), "-2.5|3.0");
}

TEST_F(GridEditorTest, CancelAndTheCloseControlChangeNothing) {
  for (bool use_close : {false, true}) {
    SCOPED_TRACE(use_close ? "close control" : "Cancel");
    ConfigDict ls = LastSettings("7.50|10", "10|20", "4|8", "7|12");
    // A full copy, so that the comparison covers every key and the original spelling "7.50", which
    // OK would have rewritten.
    ConfigDict before = ls;
    OnNextModal([&](const std::string& dialog) {
      // edit() keeps its editor to itself, so the cells are found through the widget tree: four
      // rows of two traces make eight entries.
      std::vector<std::string> cells = FindWidgets(dialog, "Entry");
      ASSERT_EQ(cells.size(), 8u);
      FocusWindow(cells[0]);
      // Makes a real change, so that there is something to throw away.
      TypeText(cells[0], "5");
      if (use_close) tk::testing::CloseWindow(dialog);
      else PressButton(dialog, "Cancel");
    });
    EXPECT_EQ(edit(".", ls, "", kFile), nullptr);
    EXPECT_EQ(ls, before);
  }
}

TEST_F(GridEditorTest, OkIsRefusedWhileADecimalCellIsPartial) {
  ConfigDict ls = LastSettings("7.5|10", "10|20", "4|8", "7|12");
  ConfigDict before = ls;
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    tk::ValidatedEntry& low = editor.Cell(2, 1);
    Clear(low);
    TypeText(low.path(), "-");
    // Moves the focus to another cell, so that its return to the partial one can only come from
    // the refused OK.
    FocusWindow(editor.Cell(0, 0).path());
    uint64_t bells = Bells();
    PressButton(dialog, "OK");
    tcl().Update();
    // Still open, nothing changed, the bell, the focus and a ring on the cell.
    EXPECT_EQ(tcl().Call({"winfo", "viewable", dialog}), "1");
    EXPECT_EQ(ls, before);
    EXPECT_EQ(Bells() - bells, 1u);
    EXPECT_EQ(editor.refused_ok_count(), 1);
    // -lastfor names the widget that has, or would get, the focus within this window, so the check
    // need not wait for the X server.
    EXPECT_EQ(tcl().Call({"focus", "-lastfor", dialog}), low.path());
    EXPECT_EQ(tcl().Call({low.path(), "cget", "-highlightcolor"}), "red");
    EXPECT_EQ(tcl().Call({low.path(), "cget", "-highlightthickness"}), "2");
    EXPECT_TRUE(IsPink(low.path()));
    // Completing the number removes the ring; OK then goes through.
    TypeText(low.path(), "5");  // "-5" is refused (below 0)
    // The refused 5 left the lone "-" in the cell; this removes it, so that 6.5 is typed into an
    // empty cell.
    PressKey(low.path(), "BackSpace");
    TypeText(low.path(), "6.5");
    EXPECT_EQ(low.Text(), "6.5");
    EXPECT_NE(tcl().Call({low.path(), "cget", "-highlightcolor"}), "red");
    PressButton(dialog, "OK");
  });
  ASSERT_TRUE(editor.Run());
  EXPECT_EQ(ls.Get("settings.lowfreq"), "4.0|6.5");
}

// An empty decimal cell counts as partial, so OK treats it like an unfinished number.
TEST_F(GridEditorTest, EmptyDecimalCellRefusesOkToo) {
  ConfigDict ls = LastSettings("7.5", "10", "4", "7");
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    Clear(editor.Cell(3, 0));
    PressButton(dialog, "OK");
    EXPECT_EQ(editor.refused_ok_count(), 1);
    PressButton(dialog, "Cancel");
  });
  EXPECT_FALSE(editor.Run());
  // Still "7" and not "7.0": neither the refused OK nor Cancel wrote anything.
  EXPECT_EQ(ls.Get("settings.highfreq"), "7");
}

TEST_F(GridEditorTest, TheLineUnderTheGridSaysWhatARefusingCellNeeds) {
  struct Case {
    const char* name;
    size_t row, column;
    std::string typed;  // typed into the emptied cell
    std::string line;
    // Need not complete the number: after "-" the "." gives "-.", still partial, yet the line must
    // go, because any change to the cell clears it.
    std::string fix;    // typed to change the cell afterwards
  };
  // The line names the row by its label and the trace by its column counted from 1, so column 1
  // reads "trace 2". An empty cell gets other words than an unfinished number.
  const Case cases[] = {
      {"lone minus", 2, 1, "-", "Low fr, trace 2: a number is not finished", "."},
      {"empty", 3, 0, "", "hi fr, trace 1: a number is needed", "5"},
      {"unfinished exponent", 0, 1, "1e", "Threshold, trace 2: a number is not finished", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigDict ls = LastSettings("7.5|10", "10|20", "4|8", "7|12");
    GridEditor editor(".", ls, "", kFile);
    OnNextModal([&](const std::string& dialog) {
      EXPECT_EQ(editor.HintText(), "");
      const std::string ok = tk::testing::FindButton(dialog, "OK");
      // Joins the top of the OK button and the height of the dialog into one text, so that a
      // single comparison notices either of them changing.
      auto ok_place = [&] { return tcl().Call({"winfo", "rooty", ok}) + "," + tcl().Call({"winfo", "height", dialog}); };
      const std::string place = ok_place();
      tk::ValidatedEntry& cell = editor.Cell(c.row, c.column);
      Clear(cell);
      TypeText(cell.path(), c.typed);
      // A partial text stands where a number does, at the right.
      EXPECT_EQ(tcl().Call({cell.path(), "cget", "-justify"}), "right");
      PressButton(dialog, "OK");
      tcl().Update();
      EXPECT_EQ(editor.HintText(), c.line);
      EXPECT_EQ(ok_place(), place);  // the line had its room: OK did not move
      if (c.row == 2) tk::testing::SaveScreenshot(dialog, "grid-refused-ok-line");
      // The line goes with the ring once the cell changes.
      TypeText(cell.path(), c.fix);
      tcl().Update();
      EXPECT_EQ(editor.HintText(), "");
      EXPECT_EQ(ok_place(), place);
      PressButton(dialog, "Cancel");
    });
    EXPECT_FALSE(editor.Run());
  }
}

// The line appears on two occasions: when a key is refused, and when a cell whose value from the
// file is not allowed gets the focus. The refused key is quoted, the file's value is not.
TEST_F(GridEditorTest, ScaleCellsNameTheAllowedValuesWhenTheyRefuse) {
  const std::string allowed = "allowed values are 1, 2, 5, 10, 20, 50, 75, 100, 150, 200";
  ConfigDict ls = LastSettings("7.5|10", "10|30", "4|8", "7|12");
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    // A refused key.
    tk::ValidatedEntry& first = editor.Cell(1, 0);
    FocusWindow(first.path());
    PressKey(first.path(), "Control-slash");
    TypeText(first.path(), "3");
    tcl().Update();
    EXPECT_EQ(first.Text(), "10");
    EXPECT_EQ(editor.HintText(), "Scale, trace 1: \"3\" is not accepted; " + allowed);
    // The line stays while the person goes on typing in the cell.
    TypeText(first.path(), "5");
    tcl().Update();
    // The refused 3 left the 10 selected, so the 5 replaced it.
    EXPECT_EQ(first.Text(), "5");
    EXPECT_EQ(editor.HintText(), "Scale, trace 1: \"3\" is not accepted; " + allowed);
    // A value from the file that is not allowed, when its cell gets the focus.
    FocusWindow(editor.Cell(1, 1).path());
    ASSERT_TRUE(FocusOn(editor.Cell(1, 1).path()));
    tcl().Update();
    EXPECT_EQ(editor.HintText(), "Scale, trace 2: 30 is not allowed; " + allowed);
    tk::testing::SaveScreenshot(dialog, "grid-scale-line");
    // Tab leaves the last scale cell for the first low frequency cell, whose value is fine, so the
    // line must be empty again.
    PressKey(editor.Cell(1, 1).path(), "Tab");
    ASSERT_TRUE(FocusOn(editor.Cell(2, 0).path()));
    tcl().Update();
    EXPECT_EQ(editor.HintText(), "");
    PressButton(dialog, "Cancel");
  });
  EXPECT_FALSE(editor.Run());
}

// Every refused key says why on the line under the grid, in one form for
// decimal and scale cells; the bell alone is silent on many computers.
TEST_F(GridEditorTest, EveryRefusedKeySaysWhyUnderTheGrid) {
  struct Case {
    size_t row, column;
    std::string typed;  // after the cell was emptied; its last key is refused
    std::string kept;
    std::string line;
  };
  // In each case the first key is accepted and the second refused. The comma has a text of its own
  // that points to the decimal point, other characters get the general rule for numbers, and a
  // scale cell lists its allowed values.
  const Case cases[] = {
      {0, 2, "1,", "1", "Threshold, trace 3: \",\" is not accepted; the decimal point is \".\""},
      {2, 0, "4x", "4", "Low fr, trace 1: \"x\" is not accepted; a number is typed with digits, \"-\", \".\" and an exponent (1e-3)"},
      {3, 1, "7q", "7", "hi fr, trace 2: \"q\" is not accepted; a number is typed with digits, \"-\", \".\" and an exponent (1e-3)"},
      {1, 0, "13", "1", "Scale, trace 1: \"3\" is not accepted; allowed values are 1, 2, 5, 10, 20, 50, 75, 100, 150, 200"},
  };
  ConfigDict ls = LastSettings("7.5|10|12", "10|20|50", "4|8|9", "7|12|13");
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    // One editor serves all cases, so each refusal must also replace the line that the case before
    // it left.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      tk::ValidatedEntry& cell = editor.Cell(c.row, c.column);
      // On the scale cell the BackSpace in Clear is refused and 10 stays, but it stays selected,
      // so the typed 1 replaces it and the 3 is then refused because 13 is not allowed.
      Clear(cell);
      TypeText(cell.path(), c.typed);
      tcl().Update();
      EXPECT_EQ(cell.Text(), c.kept);
      EXPECT_EQ(editor.HintText(), c.line);
      // Typing on ("1,5" gives "15") keeps the line that says why.
      TypeText(cell.path(), c.row == 1 ? "0" : "5");
      tcl().Update();
      EXPECT_EQ(editor.HintText(), c.line);
      if (c.row == 0) tk::testing::SaveScreenshot(dialog, "grid-refused-key-line");
    }
    PressButton(dialog, "Cancel");
  });
  EXPECT_FALSE(editor.Run());
}

TEST_F(GridEditorTest, ACellLeftShowsTheStartOfItsText) {
  ConfigDict ls = LastSettings("0.333333333333|2", "10|20", "4|8", "7|12");
  GridEditor editor(".", ls, "", kFile);
  OnNextModal([&](const std::string& dialog) {
    const std::string& cell = editor.Cell(0, 0).path();
    FocusWindow(cell);
    PressKey(cell, "End");
    tcl().Update();
    // A first visible character past index 0 means the text is longer than the cell. Without that
    // the check after Tab would prove nothing.
    ASSERT_GT(ReadEntry(cell).first_visible, 0);  // the end in view while editing
    PressKey(cell, "Tab");
    ASSERT_TRUE(FocusOn(editor.Cell(0, 1).path()));
    tcl().Update();
    EXPECT_EQ(ReadEntry(cell).first_visible, 0);
    EXPECT_EQ(ReadEntry(cell).text, "0.333333333333");
    PressButton(dialog, "Cancel");
  });
  EXPECT_FALSE(editor.Run());
}

// The scale list has two items and the others three, so there is no common number of columns and
// edit() throws.
TEST_F(GridEditorTest, ListsTheGridCannotShowOpenNoWindow) {
  ConfigDict ls = LastSettings("1|2|3", "10|20", "1|2|3", "1|2|3");
  ConfigDict before = ls;
  // Counts the child windows of the root, so a dialog that was created but not shown would be
  // noticed as well.
  size_t windows = tcl().CallList({"winfo", "children", "."}).size();
  EXPECT_THROW(edit(".", ls, "", kFile), ListError);
  EXPECT_EQ(ls, before);
  EXPECT_EQ(tcl().CallList({"winfo", "children", "."}).size(), windows);
}

TEST_F(GridEditorTest, ManyTracesStillBuildAndScroll) {
  std::string threshold, scale;
  for (int i = 0; i < 1000; ++i) {
    // The values repeat after fifty items and are already in the form the editor writes, so the
    // whole list can be compared as text at the end.
    threshold += (i ? "|" : "") + std::to_string(i % 50) + ".5";
    scale += (i ? "|" : "") + std::string("50");
  }
  ConfigDict ls = LastSettings(threshold, scale, threshold, threshold);
  GridEditor editor(".", ls, "CCCC", kFile);
  EXPECT_EQ(editor.columns(), 1000u);
  OnNextModal([&](const std::string& dialog) {
    EXPECT_TRUE(editor.HorizontalBarShown());
    // A partial cell at the far end refuses OK and is brought into view.
    tk::ValidatedEntry& far = editor.Cell(3, 999);
    // Sets the text without key events, which leaves the far cell partial while the grid still
    // shows its start.
    far.SetText("1e");
    PressButton(dialog, "OK");
    EXPECT_EQ(editor.refused_ok_count(), 1);
    EXPECT_EQ(tcl().Call({"focus", "-lastfor", dialog}), far.path());
    // The refused OK has to scroll from the first column to the last for this to hold.
    EXPECT_EQ(tcl().Call({"winfo", "viewable", far.path()}), "1");
    // Completes "1e" to "1e2", which is written back as 100.0.
    TypeText(far.path(), "2");
    PressButton(dialog, "OK");
  });
  ASSERT_TRUE(editor.Run());
  EXPECT_EQ(ls.Get("settings.threshold"), threshold);
  EXPECT_TRUE(ls.Get("settings.highfreq")->ends_with("|100.0"));
}

}  // namespace
}  // namespace velmora::tool
