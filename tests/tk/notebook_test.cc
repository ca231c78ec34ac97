// The notebook: every page change through SelectPage and its hooks, from
// code, tab clicks and keys.
#include "tk/notebook.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gui_harness.h"

namespace velmora::tk {
namespace {

using testing::PressKey;

// Thrown by the lower hook alone, so a test that expects this type cannot be satisfied by a
// toolkit Error.
struct Refused : std::runtime_error {
  Refused() : std::runtime_error("page cannot be left") {}
};

// Holds what the hooks share with the tests: the log, the page that refuses to be left and an
// extra action on raise. The hooks capture this, so a notebook must not outlive its fixture; the
// tests keep it in a local.
class NotebookTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    top_ = tcl().NewPath(".", "top");
    tcl().Call({"toplevel", top_});
  }
  // A notebook whose hooks log "create X", "lower X", "raise X".
  std::unique_ptr<Notebook> MakeNotebook(std::vector<std::string> pages) {
    auto nb = std::make_unique<Notebook>(top_);
    // The hooks are set before any page is added, because adding the first page already calls
    // create and raise.
    nb->SetHooks({.create = [this](const std::string& p) { log_.push_back("create " + p); },
                  .lower =
                      [this](const std::string& p) {
                        log_.push_back("lower " + p);
                        // The entry is logged before the throw, so a refused attempt still shows
                        // as "lower A" in the log.
                        if (p == refuse_leaving_) throw Refused();
                      },
                  .raise = [this](const std::string& p) {
                    log_.push_back("raise " + p);
                    if (on_raise_) on_raise_(p);
                  }});
    for (const std::string& p : pages) nb->Add(p, 100, 80);
    tcl().Call({"pack", nb->path(), "-fill", "both", "-expand", 1});
    // Tabs can be found by position only when the notebook is on screen and laid out, so the
    // helper waits for that before returning.
    WaitViewable(top_);
    tcl().Update();
    return nb;
  }
  // The page ttk shows.
  std::string Shown(const Notebook& nb) { return tcl().Call({nb.path(), "select"}); }
  // A real click on the tab of page `index`.
  void ClickTab(const Notebook& nb, int index) {
    int width = std::stoi(tcl().Call({"winfo", "width", nb.path()}));
    // Tab positions depend on font and theme, so the strip is searched in steps of 3 pixels until
    // ttk names the wanted index for a point. Where there is no tab the answer is empty and
    // matches no index.
    for (int y = 2; y < 40; y += 3)
      for (int x = 2; x < width; x += 3)
        if (tcl().Call({nb.path(), "identify", "tab", x, y}) == std::to_string(index)) {
          tcl().Call({"event", "generate", nb.path(), "<ButtonPress-1>", "-x", x, "-y", y});
          tcl().Call({"event", "generate", nb.path(), "<ButtonRelease-1>", "-x", x, "-y", y});
          return;
        }
    ADD_FAILURE() << "no tab " << index << " on screen";
  }

  std::string top_;
  std::vector<std::string> log_;
  // Name of the page whose lower hook throws; while it is empty, every page may be left.
  std::string refuse_leaving_;
  // Runs after the raise has been logged; while it is empty, nothing more happens.
  std::function<void(const std::string&)> on_raise_;
};

TEST_F(NotebookTest, FirstPageIsRaisedWhenAddedAndOthersOnSelection) {
  auto nb = MakeNotebook({"Paths", "Display", "Sound"});
  // Adding Display and Sound calls no hook: a page other than the first is created when it is
  // first selected.
  EXPECT_EQ(log_, (std::vector<std::string>{"create Paths", "raise Paths"}));
  EXPECT_EQ(nb->Current(), "Paths");
  EXPECT_EQ(nb->PageNames(), (std::vector<std::string>{"Paths", "Display", "Sound"}));
  EXPECT_EQ(nb->Index("Sound"), 2);
  EXPECT_EQ(nb->Index(1), 1);
  // Page and Index take either a name or a position; Page gives the path of the page's frame.
  // Unknown names, positions past the end and duplicate names throw.
  EXPECT_EQ(nb->Page("Display"), nb->Page(1));
  EXPECT_THROW(nb->Index("Nowhere"), Error);
  EXPECT_THROW(nb->Page(3), Error);
  EXPECT_THROW(nb->Add("Paths"), Error);

  log_.clear();
  nb->SelectPage("Sound");
  nb->SelectPage("Sound");  // current already: nothing
  nb->SelectPage(0);
  // Sound is created on its first selection. Going back to Paths logs no create, since that page
  // was created when it was added.
  EXPECT_EQ(log_, (std::vector<std::string>{"lower Paths", "create Sound", "raise Sound", "lower Sound",
                                            "raise Paths"}));
  EXPECT_EQ(Shown(*nb), nb->Page("Paths"));

  log_.clear();
  nb->PreviousPage();  // at the first page: nothing
  nb->NextPage();
  nb->NextPage();
  nb->NextPage();  // at the last page: nothing
  // Display is new and gets a create; Sound was created above and is only raised. Unlike
  // Control-Tab, NextPage and PreviousPage stop at the ends.
  EXPECT_EQ(log_, (std::vector<std::string>{"lower Paths", "create Display", "raise Display",
                                            "lower Display", "raise Sound"}));
  EXPECT_EQ(nb->Current(), "Sound");
}

TEST_F(NotebookTest, ClicksAndKeysSelectThroughTheHooks) {
  auto nb = MakeNotebook({"A", "B", "C"});
  struct Case {
    std::string what;
    std::function<void()> act;
    std::string expected_current;
  };
  // The order matters, since each case starts on the page the one before left: A to C by click,
  // then B, C, round to A, back round to C, and A again.
  std::vector<Case> cases = {
      {"click on tab C", [&] { ClickTab(*nb, 2); }, "C"},
      {"Left key", [&] { PressKey(nb->path(), "Left"); }, "B"},
      {"Right key", [&] { PressKey(nb->path(), "Right"); }, "C"},
      {"Control-Tab wraps to the first", [&] { PressKey(nb->path(), "Control-Tab"); }, "A"},
      {"Control-Shift-Tab wraps to the last", [&] { PressKey(nb->path(), "Control-Shift-Tab"); }, "C"},
      {"click on tab A", [&] { ClickTab(*nb, 0); }, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before = *nb->Current();
    log_.clear();
    c.act();
    // Lets everything the click or key set off finish before the state is compared.
    tcl().Update();
    EXPECT_EQ(nb->Current(), c.expected_current);
    EXPECT_EQ(Shown(*nb), nb->Page(c.expected_current));
    ASSERT_FALSE(log_.empty());
    // Only the first and last entries are compared, because a create stands between them on a
    // page's first visit and is absent later.
    EXPECT_EQ(log_.front(), "lower " + before);
    EXPECT_EQ(log_.back(), "raise " + c.expected_current);
  }
}

TEST_F(NotebookTest, ControlTabInAFieldOfAPageChangesThePageAndGivesTheTabsTheFocus) {
  auto nb = MakeNotebook({"A", "B", "C"});
  // Makes the entry on the first call for a page and reuses it afterwards, so the second use of
  // "A" finds the same field.
  auto field_on = [&](const std::string& page) {
    std::string entry = nb->Page(page) + ".field";
    if (tcl().Call({"winfo", "exists", entry}) == "0") tcl().Call({"entry", entry});
    tcl().Call({"pack", entry});
    tcl().Update();
    return entry;
  };
  // The key goes to a field inside the page and not to the notebook, so the page change has to
  // work from widgets within a page too.
  PressKey(field_on("A"), "Control-Tab");
  tcl().Update();
  EXPECT_EQ(nb->Current(), "B");
  // The field is now on a hidden page, so the focus must have moved to the notebook.
  EXPECT_EQ(tcl().Call({"focus"}), nb->path());
  PressKey(field_on("B"), "Control-Shift-Tab");
  tcl().Update();
  EXPECT_EQ(nb->Current(), "A");
  EXPECT_EQ(tcl().Call({"focus"}), nb->path());
  // A page that may not be left keeps the page and the field's focus.
  refuse_leaving_ = "A";
  const std::string field = field_on("A");
  // The exception may come out of the key press or of the event processing after it, so both stand
  // inside the expectation.
  EXPECT_THROW(
      {
        PressKey(field, "Control-Tab");
        tcl().Update();
      },
      Refused);
  EXPECT_EQ(nb->Current(), "A");
  EXPECT_EQ(tcl().Call({"focus"}), field);
}

TEST_F(NotebookTest, ARefusingLowerHookKeepsTheOldPage) {
  auto nb = MakeNotebook({"A", "B", "C"});
  refuse_leaving_ = "A";
  struct Case {
    std::string what;
    std::function<void()> act;
  };
  // The event-driven cases include Update in the action, so the refusal is caught wherever it
  // surfaces. A refused change leaves A current, so every case starts from the same state without
  // a reset.
  std::vector<Case> cases = {
      {"SelectPage", [&] { nb->SelectPage("B"); }},
      {"NextPage", [&] { nb->NextPage(); }},
      {"click on a tab", [&] {
         ClickTab(*nb, 2);
         tcl().Update();
       }},
      {"Right key", [&] {
         PressKey(nb->path(), "Right");
         tcl().Update();
       }},
      {"Control-Tab", [&] {
         PressKey(nb->path(), "Control-Tab");
         tcl().Update();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    EXPECT_THROW(c.act(), Refused);
    // The throw stops the change before anything else happens: no page is created or raised.
    EXPECT_EQ(log_, (std::vector<std::string>{"lower A"}));
    EXPECT_EQ(nb->Current(), "A");
    EXPECT_EQ(Shown(*nb), nb->Page("A"));
  }
  // Once the hook lets go, the same click goes through.
  refuse_leaving_.clear();
  log_.clear();
  ClickTab(*nb, 1);
  tcl().Update();
  EXPECT_EQ(nb->Current(), "B");
  // B still gets its create here, which shows that the refused attempts above did not create it.
  EXPECT_EQ(log_, (std::vector<std::string>{"lower A", "create B", "raise B"}));
}

TEST_F(NotebookTest, ASelectionFromTheRaiseHookWins) {
  auto nb = MakeNotebook({"A", "B", "C"});
  // Selects another page while B is still being raised. The test for "B" keeps the nested raise of
  // C from selecting again.
  on_raise_ = [&](const std::string& page) {
    if (page == "B") nb->SelectPage("C");
  };
  log_.clear();
  ClickTab(*nb, 1);
  tcl().Update();
  // The nested selection runs to its end inside the raise hook of B. When the outer one resumes,
  // it must not put B back.
  EXPECT_EQ(log_, (std::vector<std::string>{"lower A", "create B", "raise B", "lower B", "create C",
                                            "raise C"}));
  EXPECT_EQ(nb->Current(), "C");
  EXPECT_EQ(Shown(*nb), nb->Page("C"));
}

TEST_F(NotebookTest, DeleteRaisesTheNeighbourWithoutTheLowerHook) {
  struct Case {
    std::string what;
    std::vector<std::string> pages;
    std::string current;
    std::string deleted;
    std::optional<std::string> expected_current;
    // Holds only what Delete itself logs, since the log is cleared just before it.
    std::vector<std::string> expected_log;
  };
  std::vector<Case> cases = {
      {"current in the middle: the next page", {"A", "B", "C"}, "B", "B", "C", {"create C", "raise C"}},
      {"current and last: the previous page", {"A", "B", "C"}, "C", "C", "B", {"raise B"}},
      {"the only page: none current", {"A"}, "A", "A", std::nullopt, {}},
      {"not current: no hook", {"A", "B", "C"}, "A", "C", "A", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto nb = MakeNotebook(c.pages);
    // Going through B first creates it. Otherwise deleting C would log "create B" before "raise
    // B".
    if (c.current == "C") {
      nb->SelectPage("B");
      nb->SelectPage("C");
    } else {
      nb->SelectPage(c.current);
    }
    log_.clear();
    // The path is taken now, because after Delete the name no longer leads to a page.
    std::string frame = nb->Page(c.deleted);
    nb->Delete(c.deleted);
    EXPECT_EQ(log_, c.expected_log);
    EXPECT_EQ(nb->Current(), c.expected_current);
    EXPECT_FALSE(tcl().WindowExists(frame));
    EXPECT_EQ(nb->PageNames().size(), c.pages.size() - 1);
    // With the only page deleted there is no current page to compare with the one shown.
    if (c.expected_current) {
      EXPECT_EQ(Shown(*nb), nb->Page(*c.expected_current));
    }
  }
}

TEST_F(NotebookTest, InsertIntoAnEmptyNotebookRaisesAndKeepsOrder) {
  auto nb = MakeNotebook({});
  // B is the first page in, so it is raised. A then goes in front of it and B stays current at
  // position 1. Position 2 equals the number of pages and appends C; 5 is past the end and throws.
  nb->Insert("B", 0);
  nb->Insert("A", 0);
  nb->Insert("C", 2);
  EXPECT_THROW(nb->Insert("D", 5), Error);
  EXPECT_EQ(nb->PageNames(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(nb->Current(), "B");
  // Neither A nor C calls a hook, although A now stands first.
  EXPECT_EQ(log_, (std::vector<std::string>{"create B", "raise B"}));
  // The tabs stand in the same order.
  EXPECT_EQ(tcl().CallList({nb->path(), "tabs"}),
            (std::vector<std::string>{nb->Page("A"), nb->Page("B"), nb->Page("C")}));
}

TEST_F(NotebookTest, NaturalSizeHoldsTheLargestPage) {
  auto nb = MakeNotebook({});
  nb->Add("Small", 120, 60);
  nb->Add("Wide", 400, 90);
  nb->Add("Tall", 150, 300);
  nb->SetNaturalSize();
  tcl().Update();
  int width = std::stoi(tcl().Call({"winfo", "reqwidth", nb->path()}));
  int height = std::stoi(tcl().Call({"winfo", "reqheight", nb->path()}));
  // The two limits come from different pages: 400 is the width of Wide and 300 the height of Tall,
  // so each direction needs its own maximum.
  EXPECT_GE(width, 400);
  EXPECT_GE(height, 300);
  // Fewer than 60 pixels are left for borders, so the widths cannot have been added up, which
  // would give 670.
  EXPECT_LT(width, 460);
}

// The pointer resting on a tab whose name is shortened shows the whole
// name in a small window under it, on the screen however long the name;
// a tab shown whole, leaving the notebook or a click takes it away.
TEST_F(NotebookTest, AShortenedTabShowsItsWholeNameUnderThePointer) {
  // At 506 characters the name has to be shortened on its tab, and the tip cannot simply grow to
  // the width of the text either.
  const std::string long_name = "Settings of the " + std::string(480, 'x') + " amplifier";
  auto nb = MakeNotebook({long_name, "Short"});
  // The same search as in ClickTab, but it returns the point so that the pointer can be moved
  // there without a click.
  auto place_of = [&](int index) {
    const int width = tcl().CallInt({"winfo", "width", nb->path()});
    for (int y = 2; y < 40; y += 3)
      for (int x = 2; x < width; x += 3)
        if (tcl().Call({nb->path(), "identify", "tab", x, y}) == std::to_string(index)) return std::pair{x, y};
    ADD_FAILURE() << "no tab " << index << " on screen";
    return std::pair{0, 0};
  };
  auto move_to = [&](std::pair<int, int> at) {
    tcl().Call({"event", "generate", nb->path(), "<Motion>", "-x", at.first, "-y", at.second});
    // The tip must be made or removed, and laid out, before the test looks for it.
    tcl().Update();
  };
  const std::string tip = nb->path() + ".tip";
  move_to(place_of(0));
  // Fatal when missing, because the questions below would fail on a window that does not exist.
  ASSERT_TRUE(tcl().WindowExists(tip));
  EXPECT_EQ(tcl().Call({tip + ".name", "cget", "-text"}), long_name);
  const int screen_w = tcl().CallInt({"winfo", "screenwidth", tip});
  const int screen_h = tcl().CallInt({"winfo", "screenheight", tip});
  // Left edge plus width is the right edge, and likewise below for the bottom; both must lie on
  // the screen.
  EXPECT_LE(tcl().CallInt({"winfo", "rootx", tip}) + tcl().CallInt({"winfo", "width", tip}), screen_w);
  EXPECT_LE(tcl().CallInt({"winfo", "rooty", tip}) + tcl().CallInt({"winfo", "height", tip}), screen_h);
  testing::SaveScreenshot(tip, "notebook_tab_whole_name");
  move_to(place_of(1));  // "Short" is shown whole: no tip
  EXPECT_FALSE(tcl().WindowExists(tip));
  move_to(place_of(0));
  EXPECT_TRUE(tcl().WindowExists(tip));
  tcl().Call({"event", "generate", nb->path(), "<Leave>"});
  tcl().Update();
  EXPECT_FALSE(tcl().WindowExists(tip));
  move_to(place_of(0));
  // ClickTab generates only a press and a release, no motion, so it is the click that has to take
  // the tip away.
  ClickTab(*nb, 1);
  tcl().Update();
  EXPECT_FALSE(tcl().WindowExists(tip));
}

}  // namespace
}  // namespace velmora::tk
