// Validated entry fields under real key events: what a person sees after
// each kind of change, accepted, kept pink or refused.
#include "tk/validated_entry.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "support/gui_harness.h"

namespace velmora::tk {
namespace {

using testing::EntryView;
using testing::FocusWindow;
using testing::IsPink;
using testing::PressKey;
using testing::ReadEntry;
using testing::SelectEntryRange;
using testing::SetClipboard;
using testing::TypeText;

// A whole number from a fixed set, never partial (the grid's scale cells).
Validity ScaleRule(const std::string& text) {
  static const std::set<std::string> kAllowed = {"1",  "2",  "5",   "10",  "20",
                                                 "50", "75", "100", "150", "200"};
  return kAllowed.count(text) ? Validity::kValid : Validity::kError;
}

class EntryTest : public testing::GuiTest {
 protected:
  // A toplevel holding `entry`, mapped and focused on the entry.
  std::unique_ptr<ValidatedEntry> MakeEntry(EntryOptions options) {
    top_ = tcl().NewPath(".", "top");
    tcl().Call({"toplevel", top_});
    auto entry = std::make_unique<ValidatedEntry>(top_, std::move(options));
    tcl().Call({"pack", entry->path(), "-padx", 10, "-pady", 10});
    FocusWindow(entry->path());
    return entry;
  }
  std::string top_;
};

TEST_F(EntryTest, PartialTextStaysAndTurnsPink) {
  auto entry = MakeEntry({.validator = RealValidator(0.0)});
  uint64_t bells = tcl().bell_count();
  TypeText(entry->path(), "-");
  EXPECT_EQ(entry->Text(), "-");
  EXPECT_TRUE(IsPink(entry->path()));
  EXPECT_EQ(entry->validity(), Validity::kPartial);
  // "-5" is complete and below the minimum: refused with the bell.
  TypeText(entry->path(), "5");
  EXPECT_EQ(entry->Text(), "-");
  EXPECT_TRUE(IsPink(entry->path()));
  EXPECT_EQ(tcl().bell_count(), bells + 1);
  // Replacing the sign by a digit makes it valid: normal background again.
  PressKey(entry->path(), "BackSpace");
  TypeText(entry->path(), "7.5");
  EXPECT_EQ(entry->Text(), "7.5");
  EXPECT_FALSE(IsPink(entry->path()));
  EXPECT_EQ(entry->validity(), Validity::kValid);
}

TEST_F(EntryTest, RefusedKeyRestoresTextCursorViewAndSelection) {
  auto entry = MakeEntry({.width = 6, .validator = RealValidator(0.0)});
  entry->SetText("123456789012345678.5");
  tcl().Call({entry->path(), "xview", 8});
  SelectEntryRange(entry->path(), 10, 14);
  tcl().Call({entry->path(), "icursor", 12});
  tcl().Update();
  EntryView before = ReadEntry(entry->path());
  ASSERT_EQ(before.first_visible, 8);
  ASSERT_TRUE(before.selection.has_value());
  uint64_t bells = tcl().bell_count();

  TypeText(entry->path(), "x");  // typed over the selection: an error as a whole
  EXPECT_EQ(ReadEntry(entry->path()), before);
  PressKey(entry->path(), "period");  // a second point
  EXPECT_EQ(ReadEntry(entry->path()), before);
  EXPECT_EQ(tcl().bell_count(), bells + 2);
  EXPECT_EQ(entry->refused_count(), 2);
}

TEST_F(EntryTest, TypingOverASelectionIsOneChange) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "10"});
  // Deleting the selection first would leave "", which the rule refuses.
  SelectEntryRange(entry->path(), 0, 2);
  TypeText(entry->path(), "5");
  EXPECT_EQ(entry->Text(), "5");
  TypeText(entry->path(), "0");
  EXPECT_EQ(entry->Text(), "50");
  PressKey(entry->path(), "Home");
  TypeText(entry->path(), "1");
  EXPECT_EQ(entry->Text(), "150");
  EXPECT_EQ(entry->refused_count(), 0);
}

TEST_F(EntryTest, PastingOverASelectionIsOneChange) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "10"});
  SetClipboard("150");
  SelectEntryRange(entry->path(), 0, 2);
  PressKey(entry->path(), "Control-v");
  EXPECT_EQ(entry->Text(), "150");
  EXPECT_EQ(entry->refused_count(), 0);

  // A paste that makes an error is undone whole, selection included.
  SetClipboard("30");
  SelectEntryRange(entry->path(), 0, 3);
  EntryView before = ReadEntry(entry->path());
  tcl().Call({"event", "generate", entry->path(), "<<Paste>>"});
  EXPECT_EQ(ReadEntry(entry->path()), before);
  EXPECT_EQ(entry->refused_count(), 1);
}

TEST_F(EntryTest, DeletionsAndCutsAreClassified) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "10"});
  // From 10, deleting the 1 would leave 0: refused.
  tcl().Call({entry->path(), "icursor", 1});
  PressKey(entry->path(), "BackSpace");
  EXPECT_EQ(entry->Text(), "10");
  // Deleting the 0 leaves 1: allowed.
  PressKey(entry->path(), "Delete");
  EXPECT_EQ(entry->Text(), "1");
  // Emptying the cell is refused.
  PressKey(entry->path(), "BackSpace");
  EXPECT_EQ(entry->Text(), "1");

  entry->SetText("150");
  SelectEntryRange(entry->path(), 2, 3);
  PressKey(entry->path(), "Control-x");  // cut the 0: 15 is refused
  EXPECT_EQ(entry->Text(), "150");
  SelectEntryRange(entry->path(), 0, 1);
  PressKey(entry->path(), "Control-x");  // cut the 1: 50 is allowed
  EXPECT_EQ(entry->Text(), "50");
  EXPECT_EQ(entry->refused_count(), 3);
}

TEST_F(EntryTest, TransposeIsOneChange) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "20"});
  // Control-t swaps the two characters before the cursor: 02 is refused.
  tcl().Call({entry->path(), "icursor", "end"});
  PressKey(entry->path(), "Control-t");
  EXPECT_EQ(entry->Text(), "20");
  EXPECT_EQ(entry->refused_count(), 1);

  auto free_text = MakeEntry({.initial_text = "ab"});
  tcl().Call({free_text->path(), "icursor", "end"});
  PressKey(free_text->path(), "Control-t");
  EXPECT_EQ(free_text->Text(), "ba");
}

TEST_F(EntryTest, ThrowingValidatorCountsAsErrorAndValidationStaysOn) {
  auto entry = MakeEntry({.validator = [](const std::string& text) {
    if (text.find('x') != std::string::npos) throw std::runtime_error("validator failed");
    return text.size() > 3 ? Validity::kPartial : Validity::kValid;
  }});
  TypeText(entry->path(), "ab");
  uint64_t bells = tcl().bell_count();
  TypeText(entry->path(), "x");
  EXPECT_EQ(entry->Text(), "ab");
  EXPECT_EQ(tcl().bell_count(), bells + 1);
  TypeText(entry->path(), "cd");  // still validated: partial above 3 characters
  EXPECT_EQ(entry->Text(), "abcd");
  EXPECT_TRUE(IsPink(entry->path()));
  TypeText(entry->path(), "x");
  EXPECT_EQ(entry->Text(), "abcd");
  EXPECT_FALSE(tcl().HasPending());
}

TEST_F(EntryTest, TextSetFromCodeIsClassifiedNotUndone) {
  auto entry = MakeEntry({.validator = ScaleRule});
  uint64_t bells = tcl().bell_count();
  EXPECT_EQ(entry->SetText("30"), Validity::kError);
  EXPECT_EQ(entry->Text(), "30");
  EXPECT_TRUE(IsPink(entry->path()));
  EXPECT_EQ(tcl().bell_count(), bells + 1);
  EXPECT_EQ(entry->SetText("20"), Validity::kValid);
  EXPECT_FALSE(IsPink(entry->path()));
  EXPECT_EQ(tcl().bell_count(), bells + 1);

  auto real = MakeEntry({.validator = RealValidator(0.0)});
  EXPECT_EQ(real->SetText("1e"), Validity::kPartial);
  EXPECT_TRUE(IsPink(real->path()));
  EXPECT_EQ(tcl().bell_count(), bells + 1);  // partial: no bell
}

TEST_F(EntryTest, StartingValueIsClassified) {
  uint64_t bells = tcl().bell_count();
  auto entry = MakeEntry({.validator = RealValidator(0.0), .initial_text = "-3"});
  EXPECT_EQ(entry->Text(), "-3");
  EXPECT_TRUE(IsPink(entry->path()));
  EXPECT_EQ(tcl().bell_count(), bells + 1);
  // An empty start is classified silently.
  auto empty = MakeEntry({.validator = [](const std::string& t) {
    return t.empty() ? Validity::kPartial : Validity::kValid;
  }});
  EXPECT_TRUE(IsPink(empty->path()));
  EXPECT_EQ(tcl().bell_count(), bells + 1);
}

TEST_F(EntryTest, ChangesByCodeBehindTheLayerAreNotUndone) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "10"});
  tcl().Call({entry->path(), "insert", "end", "7"});  // 107: an error, set from code
  TypeText(entry->path(), "9");                       // the typed key is refused
  EXPECT_EQ(entry->Text(), "107");
  EXPECT_TRUE(IsPink(entry->path()));
}

TEST_F(EntryTest, OnChangeFollowsAcceptedChangesOnly) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "1"});
  int changes = 0;
  entry->OnChange([&] { ++changes; });
  TypeText(entry->path(), "0");  // 10
  TypeText(entry->path(), "3");  // 103: refused
  PressKey(entry->path(), "Left");  // no change
  EXPECT_EQ(changes, 1);
}

TEST_F(EntryTest, WindowGoneFromOutside) {
  auto entry = MakeEntry({.validator = ScaleRule, .initial_text = "1"});
  tcl().Call({"destroy", entry->path()});
  EXPECT_EQ(entry->Text(), "");
  EXPECT_THROW(entry->SetText("2"), Error);
  EXPECT_NO_THROW(entry->SetValidator(nullptr));
  EXPECT_NO_THROW(entry.reset());
}

TEST_F(EntryTest, AnyBytesAreShown) {
  auto entry = MakeEntry({});
  entry->SetText(std::string("a\0b\xff", 4));
  EXPECT_EQ(entry->Text(), std::string("a\0b\xc3\xbf", 5));
}

}  // namespace
}  // namespace velmora::tk
