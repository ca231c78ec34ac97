// Scrolled widgets, labelled rows, button boxes, fonts and Tk's message box.
#include <gtest/gtest.h>

#include <tuple>

#include "support/gui_harness.h"
#include "tk/button_box.h"
#include "tk/font.h"
#include "tk/labelled.h"
#include "tk/message_box.h"
#include "tk/scrolled.h"

namespace velmora::tk {
namespace {

using testing::OnNextModal;
using testing::PressButton;

// Spaces, braces, brackets and a dollar sign all mean something to Tcl's parser. The tests send
// this text through list items, button names, text and a message, and it must come back unchanged:
// a command joined as a plain string would split it, run [now] or look up $x.
const std::string kTricky = "Save {all} [now] $x";

// Each test builds its widgets under a toplevel of its own, at a path asked of NewPath. It packs
// them first and then calls Show, because most checks read sizes and positions that Tk settles
// only once the window is on the screen.
class WidgetsTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    top_ = tcl().NewPath(".", "top");
    tcl().Call({"toplevel", top_});
  }
  // Waits for the toplevel to be viewable, then lets the pending layout and events run. Before a
  // window is laid out, winfo width and height give 1, so comparisons made earlier would say
  // nothing.
  void Show() {
    WaitViewable(top_);
    tcl().Update();
  }
  // For queries whose answer starts with a whole number. std::stoi throws on an empty or
  // non-numeric answer, so a query that goes wrong ends the test instead of yielding a number to
  // compare.
  int Number(std::initializer_list<Word> words) { return std::stoi(tcl().Call(words)); }
  std::string top_;
};

TEST_F(WidgetsTest, ScrolledFrameShowsBarsOnlyWhenNeeded) {
  ScrolledFrame small(top_);
  tcl().Call({"label", small.interior() + ".l", "-text", "fits"});
  tcl().Call({"pack", small.interior() + ".l"});
  tcl().Call({"pack", small.path(), "-fill", "both", "-expand", 1});
  Show();
  EXPECT_FALSE(small.HorizontalShown());
  EXPECT_FALSE(small.VerticalShown());
  // The area asks for the content's own size (Windows then widens the
  // window to its smallest width, which has room for the title bar's buttons).
  EXPECT_EQ(Number({"winfo", "reqwidth", small.path()}),
            Number({"winfo", "reqwidth", small.interior()}));
#ifndef _WIN32
  EXPECT_EQ(Number({"winfo", "width", small.path()}),
            Number({"winfo", "reqwidth", small.interior()}));
#endif

  // The grid passes both limits whatever the font: 30 rows are higher than 200 pixels from 7
  // pixels a row (210), and 10 columns are wider than 300 from 31 pixels a column (310).
  ScrolledFrame big(top_, {.max_width = 300, .max_height = 200});
  for (int row = 0; row < 30; ++row)
    for (int column = 0; column < 10; ++column) {
      std::string l = big.interior() + ".l" + std::to_string(row) + "_" + std::to_string(column);
      tcl().Call({"label", l, "-text", "cell " + std::to_string(row)});
      tcl().Call({"grid", l, "-row", row, "-column", column});
    }
  tcl().Call({"pack", big.path()});
  Show();
  EXPECT_TRUE(big.HorizontalShown());
  EXPECT_TRUE(big.VerticalShown());

  // The interior stays empty here, so the content gives no reason for a bar; both must come from
  // the static mode alone.
  ScrolledFrame always(top_, {.horizontal = ScrollMode::kStatic, .vertical = ScrollMode::kStatic});
  tcl().Call({"pack", always.path()});
  Show();
  EXPECT_TRUE(always.HorizontalShown());
  EXPECT_TRUE(always.VerticalShown());
}

TEST_F(WidgetsTest, ScrolledFrameSeesAWidget) {
  ScrolledFrame area(top_, {.max_width = 200, .max_height = 100});
  std::string last;
  for (int row = 0; row < 20; ++row)
    for (int column = 0; column < 8; ++column) {
      last = area.interior() + ".e" + std::to_string(row) + "_" + std::to_string(column);
      tcl().Call({"entry", last, "-width", 6});
      tcl().Call({"grid", last, "-row", row, "-column", column});
    }
  tcl().Call({"pack", area.path()});
  Show();
  // The clipper is the window through which the interior is seen. Root coordinates are compared
  // because an entry's position within the interior stays the same while the interior scrolls;
  // only its distance from the clipper shows the movement.
  std::string clipper = area.path() + ".clipper";
  auto inside = [&](const std::string& w) {
    int x = Number({"winfo", "rootx", w}) - Number({"winfo", "rootx", clipper});
    int y = Number({"winfo", "rooty", w}) - Number({"winfo", "rooty", clipper});
    return x >= 0 && y >= 0 && x + Number({"winfo", "width", w}) <= Number({"winfo", "width", clipper}) &&
           y + Number({"winfo", "height", w}) <= Number({"winfo", "height", clipper});
  };
  // Makes sure that the last entry starts out of view; otherwise the check after See would pass
  // even if See did nothing.
  EXPECT_FALSE(inside(last));
  area.See(last);
  tcl().Update();
  EXPECT_TRUE(inside(last));
  // Going back to the first entry makes the area scroll up and left, the opposite of the way just
  // tried.
  std::string first = area.interior() + ".e0_0";
  area.See(first);
  tcl().Update();
  EXPECT_TRUE(inside(first));
  EXPECT_THROW(area.See(".nosuch"), Error);
}

// A canvas of 40 x 30 boxes of 50 pixels seen through 200 x 150, with a row
// label for each row of boxes.
TEST_F(WidgetsTest, ScrolledCanvasCentresAnItemAndItsRowLabelsFollowUpAndDownOnly) {
  ScrolledCanvas area(top_, {.row_labels = true});
  std::vector<std::string> boxes;
  for (int row = 0; row < 30; ++row) {
    // The text is anchored at its left edge, level with the middle of its row's boxes: for row 2,
    // y is 125, and the boxes reach from 105 to 145.
    tcl().Call({area.row_labels(), "create", "text", 4, row * 50 + 25, "-anchor", "w", "-text",
                "row " + std::to_string(row)});
    // Boxes are stored row by row, so the one at a given row and column has index row * 40 +
    // column. Each leaves 5 pixels free on every side of its 50-pixel cell: column 3 spans x from
    // 155 to 195.
    for (int column = 0; column < 40; ++column)
      boxes.push_back(tcl().Call({area.canvas(), "create", "rectangle", column * 50 + 5,
                                  row * 50 + 5, column * 50 + 45, row * 50 + 45}));
  }
  // The content is 40 * 50 by 30 * 50 pixels, far beyond the largest view in both directions, so
  // both bars are needed.
  area.SetContentSize({.width = 2000, .height = 1500, .max_width = 200, .max_height = 150,
                       .row_label_width = 60});
  tcl().Call({"pack", area.path()});
  Show();
  EXPECT_TRUE(area.HorizontalShown());
  EXPECT_TRUE(area.VerticalShown());
  EXPECT_EQ(Number({"winfo", "width", area.canvas()}), 200);
  EXPECT_EQ(Number({"winfo", "height", area.canvas()}), 150);
  EXPECT_EQ(Number({"winfo", "width", area.row_labels()}), 60);

  // Without further arguments, xview and yview give two fractions, the start and end of the
  // visible part; this takes the start. Comparing the labels' yview with the canvas's as text asks
  // for exactly the same fraction, not a close one.
  auto view_of = [&](const std::string& canvas, const char* axis) {
    return tcl().CallList({canvas, axis}).at(0);
  };
  // An item's bbox is in canvas coordinates, so the window's left and top edges are converted to
  // them with canvasx and canvasy. The 200 and 150 are the canvas sizes checked above.
  auto in_view = [&](const std::string& item) {
    std::vector<std::string> box = tcl().CallList({area.canvas(), "bbox", item});
    double left = std::stod(tcl().Call({area.canvas(), "canvasx", 0}));
    double top = std::stod(tcl().Call({area.canvas(), "canvasy", 0}));
    return std::stod(box[0]) >= left && std::stod(box[2]) <= left + 200 &&
           std::stod(box[1]) >= top && std::stod(box[3]) <= top + 150;
  };
  struct Case {
    const char* name;
    std::string item;
  };
  // The middle box is row 15, column 20, index 620. The first box comes last so that the view has
  // to travel back to it. A corner box cannot reach the middle of a view that stays within the
  // content, so the test asks only that a box is wholly in view.
  for (const Case& c : {Case{"last box", boxes.back()}, Case{"a middle box", boxes[15 * 40 + 20]},
                        Case{"first box", boxes.front()}}) {
    SCOPED_TRACE(c.name);
    area.CentreOn(c.item);
    tcl().Update();
    EXPECT_TRUE(in_view(c.item));
    EXPECT_EQ(view_of(area.row_labels(), "yview"), view_of(area.canvas(), "yview"));
    // The canvas moves sideways for the far boxes, but the labels must stay at their left edge or
    // the row names would slide out of sight.
    EXPECT_EQ(std::stod(view_of(area.row_labels(), "xview")), 0.0);
  }
  // Dragging the vertical bar moves the labels too.
  std::string bar_command = tcl().Call({area.path() + ".vbar", "cget", "-command"});
  // A Tk scrollbar calls its command with "moveto" and a fraction added. The command is passed
  // here as one word, so it has to be a plain command name without arguments of its own.
  tcl().Call({bar_command, "moveto", 0.5});
  tcl().Update();
  EXPECT_EQ(view_of(area.row_labels(), "yview"), view_of(area.canvas(), "yview"));
  // The view covers 150 of 1500 pixels, so its start can go up to 0.9 and 0.5 is within reach. The
  // bound of 0.4 leaves room for rounding.
  EXPECT_GT(std::stod(view_of(area.canvas(), "yview")), 0.4);
  area.CentreOn("nosuchtag");  // nothing to show: no change, no error
}

// Bars that wait for the mapping are settled from the content's size before
// it, so that the window is mapped once at the size it keeps; a content that
// fits shows none (an unmapped canvas alone would ask for both).
TEST_F(WidgetsTest, ScrolledCanvasBarsCanWaitForTheMapping) {
  struct Case {
    const char* name;
    bool once_mapped;
    int width, height;   // the content
    bool before;         // bars shown before the mapping
    bool after;          // and once mapped
  };
  for (const Case& c : {Case{"at once, too large", false, 2000, 1500, true, true},
                        Case{"once mapped, too large", true, 2000, 1500, true, true},
                        Case{"once mapped, fits", true, 150, 100, false, false}}) {
    SCOPED_TRACE(c.name);
    // The toplevel is shared by all cases and the previous one left it mapped. Withdrawn, it still
    // has its layout worked out by the Update below, so the bars and the requested size can be
    // read before mapping.
    tcl().Call({"wm", "withdraw", top_});
    ScrolledCanvas area(top_, {.bars_once_mapped = c.once_mapped});
    area.SetContentSize({.width = c.width, .height = c.height, .max_width = 200, .max_height = 150});
    tcl().Call({"pack", area.path()});
    tcl().Update();
    EXPECT_EQ(area.HorizontalShown(), c.before);
    EXPECT_EQ(area.VerticalShown(), c.before);
    const int width = tcl().CallInt({"winfo", "reqwidth", top_});
    const int height = tcl().CallInt({"winfo", "reqheight", top_});
    tcl().Call({"wm", "deiconify", top_});
    Show();
    EXPECT_EQ(area.HorizontalShown(), c.after);
    EXPECT_EQ(area.VerticalShown(), c.after);
    // A bar that came or went at the mapping would change the size the toplevel requests, so equal
    // sizes before and after show that it was settled beforehand.
    if (c.once_mapped) {
      EXPECT_EQ(tcl().CallInt({"winfo", "reqwidth", top_}), width);
      EXPECT_EQ(tcl().CallInt({"winfo", "reqheight", top_}), height);
    }
  }
}

TEST_F(WidgetsTest, ListBoxItemsSelectionAndScrolling) {
  ScrolledListBox list(top_, {.height = 5});
  std::vector<std::string> items;
  for (int i = 0; i < 50; ++i) items.push_back("line " + std::to_string(i));
  items[3] = kTricky;
  list.SetItems(items);
  tcl().Call({"pack", list.path()});
  Show();
  EXPECT_EQ(list.Items(), items);
  EXPECT_EQ(list.Size(), 50);
  EXPECT_TRUE(list.Selection().empty());
  // The second Select below must replace this choice, not add to it: afterwards the selection is
  // 40 alone.
  list.Select(3);
  EXPECT_EQ(list.SelectedItems(), std::vector<std::string>{kTricky});
  list.Select(40);
  EXPECT_EQ(list.Selection(), std::vector<int>{40});
  tcl().Update();
  EXPECT_GE(list.FirstVisible(), 36);
  list.ScrollToTop(10);
  EXPECT_EQ(list.FirstVisible(), 10);
  // Valid indexes run from 0 to 49. One past the end is an error rather than being moved to the
  // last line.
  EXPECT_THROW(list.Select(50), Error);
  // The selection is not exported: the PRIMARY selection is not the list's.
  EXPECT_EQ(tcl().Call({list.listbox(), "cget", "-exportselection"}), "0");
  list.ClearSelection();
  EXPECT_TRUE(list.Selection().empty());
}

TEST_F(WidgetsTest, ListBoxLinesHandedOverArriveWholeAndInOrder) {
  // Handed over, the lines go in by parts; each count crosses a part's end
  // differently, and the lines already shown are replaced.
  ScrolledListBox list(top_, {.height = 5});
  list.SetItems({"old 1", "old 2"});
  // The counts lie just below, on and just above 1024, while 3000 is twice 1024 plus 952. Zero
  // must clear the two old lines, and from then on each count replaces the lines of the one
  // before.
  for (int count : {0, 1, 1023, 1024, 1025, 3000}) {
    SCOPED_TRACE(count);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back("line " + std::to_string(i));
    // Index 1024 is the first line after a full 1024, so the text with special characters has to
    // survive right where a new part would start.
    if (count > 1024) items[1024] = kTricky;
    // SetItems is handed this copy and may empty it; the original stays whole for the comparison.
    std::vector<std::string> given = items;
    list.SetItems(std::move(given));
    EXPECT_EQ(list.Items(), items);
  }
}

TEST_F(WidgetsTest, ListBoxDoubleClickAndNeverMode) {
  int double_clicks = 0;
  // The callback holds a reference to the counter, which is declared before the list and so
  // outlives it.
  ScrolledListBox list(top_, {.on_double_click = [&] { ++double_clicks; }});
  list.SetItems({"a", "b", "c"});
  ScrolledListBox display(top_, {.select_mode = SelectMode::kNever});
  display.SetItems({"x", "y"});
  tcl().Call({"pack", list.path(), display.path()});
  Show();
  testing::DoubleClickLine(list.listbox(), 2);
  EXPECT_EQ(double_clicks, 1);
  EXPECT_EQ(list.Selection(), std::vector<int>{2});

  // Neither the mouse nor a call from code may select in this mode, and Select does nothing here
  // instead of throwing.
  testing::DoubleClickLine(display.listbox(), 1);
  display.Select(0);
  EXPECT_TRUE(display.Selection().empty());
  display.SetItems({"p", "q", "r"});  // the list can still be filled
  EXPECT_EQ(display.Size(), 3);
}

TEST_F(WidgetsTest, LucidaConsoleBecomesAMonospacedFont) {
  std::string font = FontDescription("Lucida Console", 11);
  // The braces keep a family name with spaces as one list element; without them Tk would read
  // "Sans" as the size.
  EXPECT_EQ(font, "{DejaVu Sans Mono} 11");
  EXPECT_TRUE(IsFixedPitch(font));
  EXPECT_EQ(ActualFamily(font), "DejaVu Sans Mono");
  EXPECT_EQ(ActualFamily(FontDescription("Helvetica", 20, {"bold"})), "DejaVu Sans");
  // HostFont makes the same replacement in a description that is already written out, keeping its
  // size and style.
  EXPECT_EQ(HostFont("{Lucida Console} 12 bold"), "{DejaVu Sans Mono} 12 bold");
  // Columns of list lines line up: every character has the same width.
  EXPECT_EQ(tcl().Call({"font", "measure", font, "iiiii"}), tcl().Call({"font", "measure", font, "MMMMM"}));
  // Tk quietly puts another family in place of one it lacks, so the replacement must really be
  // among the installed families.
  std::vector<std::string> families = FontFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
}

TEST_F(WidgetsTest, FontDescriptionsAreTclLists) {
  // Tk takes a negative size as pixels and a positive one as points, so the sign must survive the
  // change of family.
  EXPECT_EQ(FontDescription("Courier", -12), "{DejaVu Sans Mono} -12");
  EXPECT_EQ(FontDescription("Fixed", 9, {"bold", "italic"}), "Fixed 9 bold italic");
  std::string odd = FontDescription("My {odd} [font]", 10);
  EXPECT_EQ(tcl().Call({"lindex", odd, 0}), "My {odd} [font]");
  // A lone brace cannot be protected by enclosing the name in braces, so other quoting is needed.
  // Reading the element back with lindex checks the result without fixing which quoting is used.
  std::string unbalanced = FontDescription("a}b", 10);
  EXPECT_EQ(tcl().Call({"lindex", unbalanced, 0}), "a}b");
}

TEST_F(WidgetsTest, LabelsAlignToTheWidest) {
  std::vector<std::unique_ptr<LabelledWidget>> rows;
  for (const char* text : {"Name", "Full name of the client", "Sex"}) {
    rows.push_back(std::make_unique<LabelledWidget>(top_, text));
    tcl().Call({"entry", rows.back()->interior() + ".e"});
    tcl().Call({"pack", rows.back()->interior() + ".e", "-fill", "x"});
    tcl().Call({"pack", rows.back()->path(), "-fill", "x"});
  }
  LabelledWidget above(top_, "Above", {.position = LabelPosition::kNorthWest});
  tcl().Call({"pack", above.path(), "-fill", "x"});
  // The row with the longest text sets where all three interiors start. The row with its label on
  // top goes in the same call, yet its label must stay at the left edge and its interior below.
  // The pointers are borrowed; the vector keeps the rows.
  AlignLabels({rows[0].get(), rows[1].get(), rows[2].get(), &above});
  Show();
  int x0 = Number({"winfo", "rootx", rows[0]->interior()});
  for (auto& row : rows) EXPECT_EQ(Number({"winfo", "rootx", row->interior()}), x0);
  EXPECT_GT(Number({"winfo", "rooty", above.interior()}), Number({"winfo", "rooty", above.label()}));
  EXPECT_EQ(Number({"winfo", "rootx", above.label()}), Number({"winfo", "rootx", above.path()}));
}

TEST_F(WidgetsTest, ButtonBoxAlignsAndPresses) {
  ButtonBox box(top_, {.label_below = "Values are only saved if the STORE button is pressed"});
  std::vector<std::string> pressed;
  // The callback copies the name because the loop's list of strings is gone by the time a button
  // is pressed; the vector of presses is shared by reference.
  for (const std::string& name : {std::string("STORE settings"), std::string("Reset"),
                                  std::string("Close preferences window"), kTricky})
    box.Add(name, [&pressed, name] { pressed.push_back(name); });
  // The repeated name is what is refused here, not the null callback, which a button may have.
  EXPECT_THROW(box.Add("Reset", nullptr), Error);
  box.AlignButtons();
  box.SetDefault("Reset");
  tcl().Call({"pack", box.path()});
  Show();
  // Measured after the alignment: the width of each laid-out button must equal the largest width
  // that any of them requests.
  int widest = 0;
  for (const std::string& name : box.names())
    widest = std::max(widest, Number({"winfo", "reqwidth", box.ButtonPath(name)}));
  for (const std::string& name : box.names()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Number({"winfo", "width", box.ButtonPath(name)}), widest);
  }
  EXPECT_EQ(tcl().Call({box.ButtonPath("Reset"), "cget", "-default"}), "active");
  // One button is pressed through its window, found by its text, and the other through the box by
  // name; both must run their callbacks, in this order.
  PressButton(top_, kTricky);
  box.Invoke("Reset");
  EXPECT_EQ(pressed, (std::vector<std::string>{kTricky, "Reset"}));
  EXPECT_THROW(box.Invoke("nope"), Error);
  // The label stands below the buttons.
  EXPECT_GT(Number({"winfo", "rooty", box.path() + ".label"}),
            Number({"winfo", "rooty", box.ButtonPath("Reset")}));
}

TEST_F(WidgetsTest, VerticalButtonBoxIsOneColumn) {
  ButtonBox box(top_, {.orientation = Orientation::kVertical,
                       .button_font = FontDescription("Lucida Console", 12)});
  // The name is also the key for ButtonPath, so its parentheses and double space must be kept
  // exactly.
  box.Add("(  5) 5-trace", nullptr);
  box.Add("( 6i) six traces, longer", nullptr);
  box.AlignButtons();
  tcl().Call({"pack", box.path()});
  Show();
  std::string a = box.ButtonPath("(  5) 5-trace");
  std::string b = box.ButtonPath("( 6i) six traces, longer");
  EXPECT_EQ(Number({"winfo", "rootx", a}), Number({"winfo", "rootx", b}));
  EXPECT_GT(Number({"winfo", "rooty", b}), Number({"winfo", "rooty", a}));
  EXPECT_EQ(Number({"winfo", "width", a}), Number({"winfo", "width", b}));
  EXPECT_EQ(ActualFamily(tcl().Call({a, "cget", "-font"})), "DejaVu Sans Mono");
}

TEST_F(WidgetsTest, ScrolledTextKeepsItsText) {
  // A disabled Tk text ignores insertions from code too, so SetText and Append have to make it
  // writable for a moment and leave it disabled again.
  ScrolledText text(top_, {.width = 40, .height = 5, .read_only = true});
  tcl().Call({"pack", text.path()});
  text.SetText("first\n");
  text.Append(kTricky);
  // Tk keeps a newline of its own at the end of a text; it must not appear in what Text returns.
  EXPECT_EQ(text.Text(), "first\n" + kTricky);
  EXPECT_EQ(tcl().Call({text.text_widget(), "cget", "-state"}), "disabled");
}

// A text's bars wait for its mapping (unmapped, a text reports any content
// as out of view) and then show only where the text does not fit, so a page
// of text fields is laid out once, not again for bars shown and taken away.
TEST_F(WidgetsTest, ScrolledTextBarsShowOnceMappedWhereTheTextDoesNotFit) {
  std::string many_lines;
  for (int i = 0; i < 30; ++i) many_lines += "line " + std::to_string(i) + "\n";
  for (const auto& [name, content, vertical] :
       {std::tuple{"short", std::string("one line"), false}, std::tuple{"long", many_lines, true}}) {
    SCOPED_TRACE(name);
    tcl().Call({"wm", "withdraw", top_});
    // Wrapping breaks lines at the widget's width, so no horizontal bar is expected in either
    // case; 30 lines in a height of 5 need the vertical one.
    ScrolledText text(top_, {.width = 20, .height = 5, .wrap = "word"});
    text.SetText(content);
    tcl().Call({"pack", text.path()});
    tcl().Update();
    // A bar counts as shown while the grid manages it, which can be asked even when the toplevel
    // is withdrawn. Idle tasks run first so that a change still waiting there is not missed.
    const auto gridded = [&](const char* bar) {
      tcl().UpdateIdleTasks();
      return tcl().Call({"winfo", "manager", text.path() + "." + bar}) == "grid";
    };
    EXPECT_FALSE(gridded("hbar"));
    EXPECT_FALSE(gridded("vbar"));
    tcl().Call({"wm", "deiconify", top_});
    Show();
    tcl().Update();
    EXPECT_FALSE(gridded("hbar"));
    EXPECT_EQ(gridded("vbar"), vertical);
  }
}

TEST_F(WidgetsTest, MessageBoxAnswersAndAnnouncesItself) {
  // A native dialog is not a Tk window, so PressButton would find no button in it.
  VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE();
  // The answer is arranged beforehand because MessageBox does not return until a button is
  // pressed; the callback runs while it waits.
  OnNextModal([](const std::string& window) {
    Interp& tcl = Interp::Get();
    EXPECT_EQ(window, MessageBoxWindow("."));
    EXPECT_EQ(tcl.Call({"wm", "title", window}), "Configuration Error");
    PressButton(window, "OK");
  });
  EXPECT_EQ(MessageBox({.title = "Configuration Error",
                        .message = "Value " + kTricky + " is invalid",
                        .icon = MessageIcon::kError}),
            "ok");
  // The button is found by the text it shows, "No", while the result is Tk's lower-case name for
  // it, "no".
  OnNextModal([](const std::string& window) { PressButton(window, "No"); });
  EXPECT_EQ(MessageBox({.title = "Q", .message = "Sure?", .icon = MessageIcon::kQuestion,
                        .buttons = MessageButtons::kYesNo}),
            "no");
}

// A widget that is never shown cannot take the focus: FocusWindow gives up
// at its deadline, naming the window that holds the focus, instead of
// waiting for ever; a shown one is focused as before.
TEST_F(WidgetsTest, FocusWindowGivesUpWhenTheFocusCannotCome) {
  const std::string shown = top_ + ".shown", hidden = top_ + ".hidden";
  tcl().Call({"entry", shown});
  tcl().Call({"entry", hidden});  // never packed
  tcl().Call({"pack", shown});
  Show();
  // Puts the focus in a known place, so that the later message has a definite window to name.
  testing::FocusWindow(shown, 2000);
  EXPECT_EQ(tcl().Call({"focus"}), shown);
  // The exception is caught by hand because its text is checked as well: it must name the wanted
  // window, the 300 ms limit and the window that kept the focus. Returning normally is reported as
  // a failure.
  try {
    testing::FocusWindow(hidden, 300);
    ADD_FAILURE() << "FocusWindow returned although " << hidden << " is not shown";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("did not come to " + hidden + " in 300 ms (it is at \"" + shown + "\")"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace velmora::tk
