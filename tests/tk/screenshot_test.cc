// Screenshots for a person to look at: a dialog with a pink cell, a list
// in the monospaced font, a button box. Each test also checks that the
// file is a real PNG of the window's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/gui_harness.h"
#include "support/host_files.h"
#include "tk/button_box.h"
#include "tk/font.h"
#include "tk/labelled.h"
#include "tk/scrolled.h"
#include "tk/standard_dialogs.h"

namespace velmora::tk {
namespace {

using testing::OnNextModal;
using testing::PressButton;

class ScreenshotTest : public testing::GuiTest {
 protected:
  // Saves `window` and checks the PNG's signature and size.
  void Shoot(const std::string& window, const std::string& name) {
    std::string png = testing::SaveScreenshot(window, name);
    std::string header = velmora::testing::ReadHostFile(png);
    // The signature takes 8 bytes, then come 4 of chunk length and 4 of chunk type. A shorter file
    // is padded with zeros, so the reads below stay in range and the size check fails.
    header.resize(24);  // signature and IHDR: width at 16, height at 20
    // The first byte of the signature is not a letter, so the text is compared from byte 1.
    ASSERT_EQ(header.substr(1, 3), "PNG") << png;
    // PNG stores sizes with the highest byte first: the bytes 0, 0, 3, 32 give 3 * 256 + 32 = 800.
    auto be32 = [&](int at) {
      // The cast to unsigned char comes first, since a signed char of 128 or more would spread its
      // sign over the higher bits.
      auto b = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(header[at + i])); };
      return static_cast<int>((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
    };
    EXPECT_EQ(be32(16), std::stoi(tcl().Call({"winfo", "width", window}))) << png;
    EXPECT_EQ(be32(20), std::stoi(tcl().Call({"winfo", "height", window}))) << png;
    std::printf("screenshot: %s\n", png.c_str());
  }
};

TEST_F(ScreenshotTest, DialogWithAPinkCell) {
  Dialog dlg({.title = "C:\\Velmora\\CLIENTS\\jdoe\\SMR\\lastset.6i", .buttons = {"OK", "Cancel"}});
  ScrolledFrame area(dlg.interior());
  tcl().Call({"pack", area.path(), "-fill", "both", "-expand", 1});
  // The entries must stay alive while the dialog is shown. Declared after the dialog and the area,
  // they are also destroyed before them.
  std::vector<std::unique_ptr<ValidatedEntry>> cells;
  const char* rows[] = {"Threshold", "Scale", "Low fr", "hi fr"};
  const char* values[4][3] = {{"7.5", "10.0", "-2.0"}, {"10", "30", "5"}, {"12.0", "4.0", "1.0"},
                              {"15.0", "8.0", "3.0"}};
  for (int c = 1; c <= 3; ++c) {
    std::string heading = area.interior() + ".h" + std::to_string(c);
    // Column 0 is left to the row labels, and the third column is headed "C" instead of 3.
    tcl().Call({"label", heading, "-text", c == 3 ? "C" : std::to_string(c)});
    tcl().Call({"grid", heading, "-row", 0, "-column", c});
  }
  for (int r = 0; r < 4; ++r) {
    std::string label = area.interior() + ".r" + std::to_string(r);
    tcl().Call({"label", label, "-text", rows[r]});
    tcl().Call({"grid", label, "-row", r + 1, "-column", 0, "-sticky", "w"});
    for (int c = 0; c < 3; ++c) {
      cells.push_back(std::make_unique<ValidatedEntry>(
          area.interior(), EntryOptions{.width = 10, .validator = RealValidator(0.0),
                                        .initial_text = values[r][c]}));
      tcl().Call({"grid", cells.back()->path(), "-row", r + 1, "-column", c + 1, "-padx", 2, "-pady", 2});
    }
  }
  // Registered before Activate, which does not return until the dialog is closed. The callback
  // therefore has to press a button itself at the end.
  OnNextModal([&](const std::string& window) {
    testing::FocusWindow(cells[0]->path());
    // The range 0 to 3 covers the whole of "7.5", so the typed minus replaces it. A minus alone
    // can still become a number, so the entry marks it as partial.
    testing::SelectEntryRange(cells[0]->path(), 0, 3);
    testing::TypeText(cells[0]->path(), "-");  // partial: pink
    EXPECT_TRUE(testing::IsPink(cells[0]->path()));
    Shoot(window, "dialog_pink_entry");
    PressButton(window, "Cancel");
  });
  EXPECT_EQ(dlg.Activate(), "Cancel");
}

TEST_F(ScreenshotTest, ChooserListInTheMonospacedFont) {
  SelectionDialog pick({.dialog = {.title = "Select client", .buttons = {"OK", "Cancel"},
                                   .placement = Placement::AtGeometry("=800x510+0+25")},
                        .list = {.font = FontDescription("Lucida Console", 11), .width = 80},
                        .double_click_button = "OK"});
  char line[128];
  std::vector<std::string> lines;
  const char* clients[][2] = {{"abc", "Alice B. Carter"}, {"ABD", "A*** D**"},
                              {"jdoe", "John Quincy Doe"}, {"averyveryverylongcodenameof33chars", "X"},
                              {"mm", "M\xfcller Marianne"}};
  for (const auto& c : clients)
    for (const char* cls : {"SMR", "AT", "EXP"}) {
      // The widths pad but do not cut: a code name longer than 32 characters pushes the last
      // column to the right. snprintf limits the line to the buffer.
      std::snprintf(line, sizeof line, "%-5s%-32s %s", cls, c[0], c[1]);
      lines.push_back(line);
    }
  pick.list().SetItems(lines);
  pick.list().Select(7);
  OnNextModal([&](const std::string& window) {
    // Checks the font the listbox really uses, since a missing font may be replaced by another.
    EXPECT_TRUE(IsFixedPitch(tcl().Call({pick.list().listbox(), "cget", "-font"})));
    Shoot(window, "chooser_monospaced_list");
    PressButton(window, "Cancel");
  });
  EXPECT_EQ(pick.Activate(), "Cancel");
}

TEST_F(ScreenshotTest, ButtonBoxWithLabelBelow) {
  std::string top = tcl().NewPath(".", "page");
  tcl().Call({"toplevel", top});
  tcl().Call({"wm", "title", top, "Preferences"});
  std::vector<std::unique_ptr<LabelledWidget>> rows;
  for (const char* text : {"Client info", "Data directory of the installation", "Fixed font"}) {
    rows.push_back(std::make_unique<LabelledWidget>(top, text));
    tcl().Call({"entry", rows.back()->interior() + ".e", "-width", 30});
    tcl().Call({"pack", rows.back()->interior() + ".e", "-fill", "x"});
    tcl().Call({"pack", rows.back()->path(), "-fill", "x", "-padx", 10, "-pady", 2});
  }
  // Called once all rows exist, because the label column has to suit the longest of the three
  // texts.
  AlignLabels({rows[0].get(), rows[1].get(), rows[2].get()});
  ButtonBox box(top, {.label_below = "Values are only saved if the STORE button is pressed"});
  // No button is pressed in this test, so none is given an action.
  for (const char* name : {"STORE settings", "Reset to stored", "Close preferences window"})
    box.Add(name, nullptr);
  // The common width depends on the longest name, so this comes after the last Add.
  box.AlignButtons();
  tcl().Call({"pack", box.path(), "-side", "bottom", "-fill", "x", "-padx", 10, "-pady", 5});
  Shoot(top, "button_box_and_labels");

  // What the picture must show: the entries line up, the buttons are
  // equally wide, and the note stands under them, whole.
  auto place = [&](const std::string& window, const char* what) { return tcl().CallInt({"winfo", what, window}); };
  std::vector<std::string> entries = testing::FindWidgets(top, "Entry");
  // Fatal on a wrong count, because the loop below compares with the first element.
  ASSERT_EQ(entries.size(), 3u);
  for (const std::string& entry : entries) EXPECT_EQ(place(entry, "rootx"), place(entries[0], "rootx")) << entry;
  std::vector<std::string> buttons = testing::FindWidgets(box.path(), "Button");
  ASSERT_EQ(buttons.size(), 3u);
  for (const std::string& button : buttons) EXPECT_EQ(place(button, "width"), place(buttons[0], "width")) << button;
  std::vector<std::string> labels = testing::FindWidgets(box.path(), "Label");
  // The note is the only Label in the box; the buttons are of another class.
  ASSERT_EQ(labels.size(), 1u);
  const std::string& note = labels[0];
  EXPECT_EQ(tcl().Call({note, "cget", "-text"}), "Values are only saved if the STORE button is pressed");
  // The note's top edge is at or below the bottom edge of the first button.
  EXPECT_GE(place(note, "rooty"), place(buttons[0], "rooty") + place(buttons[0], "height"));
  // At least the requested width means the text is not cut at the sides; the next check does the
  // same for the bottom edge of the window.
  EXPECT_GE(place(note, "width"), place(note, "reqwidth"));
  EXPECT_LE(place(note, "rooty") + place(note, "height"), place(top, "rooty") + place(top, "height"));
}

}  // namespace
}  // namespace velmora::tk
