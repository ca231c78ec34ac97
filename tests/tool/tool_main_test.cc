// The tool's start and cycle in this process, on the demo installation:
// the chooser, the grid and the messages answered as a person would.
#include "tool/gui/tool_main.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "clients/error.h"
#include "common/text.h"
#include "support/cli_run.h"

#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/forwarding_file_system.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "apps/data/demo.h"

namespace velmora::tool {
namespace {

using data::MakeDemoInstallation;

using tk::testing::DoubleClickLine;
using tk::testing::FindWidgets;
using tk::testing::OnNextModal;
using tk::testing::PressButton;

// Forwards to the real file system, except that renaming onto `target`
// fails (the last step of a rewrite).
class RenameFailingFs : public testing::ForwardingFileSystem {
 public:
  // The target is matched by the end of its path, so a test can pass a bare file name without
  // knowing the full path.
  explicit RenameFailingFs(std::string target_suffix) : suffix_(std::move(target_suffix)) {}
  void Rename(const std::string& from, const std::string& to) override {
    // Both ends are checked: the source must be the "$$" file and the target the chosen one.
    // Writing the "$$" file and other renames go through, so the failure falls on the step that
    // would replace the old content.
    if (to.ends_with(suffix_) && from.ends_with("$$"))
      throw platform::FileError(to, EACCES, "cannot rename " + from + " to " + to);
    ForwardingFileSystem::Rename(from, to);
  }

 private:
  std::string suffix_;
};

// Fixture for runs of the whole tool. The dialogs are modal and main returns only when the run is
// over, so a test queues its answers with OnNextModal beforehand, in the order in which the
// dialogs will appear. Handlers capture locals by reference, which works because they run inside
// the call to main.
class ToolMainTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tcl().SetRootSize(kMaxW, kMaxH);
  }
  // Not part of SetUp, because the test of a missing schema needs drives without an installation.
  void MakeDemo() { MakeDemoInstallation("C:\\Velmora"); }
  std::string Title(const std::string& window) { return tcl().Call({"wm", "title", window}); }
  // Joins the texts of the window's labels with nothing between them, so an exact comparison suits
  // only a window whose labels add up to the message.
  std::string MessageText(const std::string& window) {
    std::string text;
    for (const std::string& label : FindWidgets(window, "Label"))
      text += tcl().Call({label, "cget", "-text"});
    return text;
  }
  // In the chooser `window`, double-clicks the line that starts with `start`.
  void ChooseLine(const std::string& window, const std::string& start) {
    // The assertion returns from this helper alone, not from the test that called it. It guards
    // the lists[0] below.
    std::vector<std::string> lists = FindWidgets(window, "Listbox");
    ASSERT_EQ(lists.size(), 1u);
    std::vector<std::string> lines = tcl().CallList({lists[0], "get", 0, "end"});
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with(start)) {
        // The first match wins. Callers end `start` with a blank after the client name, so that a
        // longer name with the same beginning does not match.
        DoubleClickLine(lists[0], static_cast<int>(i));
        return;
      }
    }
    ADD_FAILURE() << "no line starting with \"" << start << "\"";
    // With no matching line the chooser still has to be answered, or the modal wait would not end;
    // cancelling lets main return and the failure be reported.
    PressButton(window, "Cancel");
  }
  // Queues the answer that ends a run: it goes last, after the handlers for the dialogs before it,
  // and main then returns 0.
  void CancelChooser() {
    OnNextModal([&](const std::string& w) {
      EXPECT_EQ(Title(w), "Select client");
      PressButton(w, "Cancel");
    });
  }

  // Holds the drive on which the tool sees C:\Velmora. Tests reach the same files with paths
  // relative to that drive, such as "Velmora/CLIENTS", and each test gets its own instance.
  velmora::testing::TempDrives drives;
};

// The first round runs without any installation, the second with a schema file that is present but
// cannot be decoded. Both must end in the same way, with the path in the message and the result 1.
TEST_F(ToolMainTest, WithoutASchemaOneMessageNamesTheFileAndTheStartFails) {
  for (bool garbage : {false, true}) {
    SCOPED_TRACE(garbage ? "schema that does not decode" : "no schema");
    if (garbage) drives.Write("Velmora/BIN/SETTINGS/prefdict.pkl", "this is no pickle");
    std::string text;
    OnNextModal([&](const std::string& w) {
      text = MessageText(w);
      PressButton(w, "OK");
    });
    EXPECT_EQ(main(".", "C:\\Velmora"), 1);
    EXPECT_NE(text.find("C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl"), std::string::npos) << text;
    // A handler left over would mean that no message appeared.
    EXPECT_EQ(tk::testing::PendingModalHandlers(), 0u);
  }
}

TEST_F(ToolMainTest, InvalidDatapathsAreReportedOnceThenTheChooserOpens) {
  MakeDemo();
  std::string paths = drives.Read("Velmora/Preferences/Settings/paths.nin");
  for (const char* key : {"PrintDir = ", "ResultsDir = "}) {
    size_t at = paths.find(key);
    ASSERT_NE(at, std::string::npos);
    // The missing directory is put in front of the old value, right after the "= ", so both
    // entries point to a drive path that does not exist. Two bad entries must still give a single
    // message.
    paths.insert(at + std::string(key).size(), "Q:\\missing\\");
  }
  drives.Write("Velmora/Preferences/Settings/paths.nin", paths);
  int messages = 0;
  OnNextModal([&](const std::string& w) {
    ++messages;
    EXPECT_EQ(MessageText(w), "Error: Some user datapaths invalid and set to local directories");
    EXPECT_NE(tk::testing::FindButton(w, "OK"), "");
    tk::testing::CloseWindow(w);  // the close control dismisses it too
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_EQ(messages, 1);
}

// The queue holds no handler for a grid: after the choice comes the error message, and then the
// chooser again, which is cancelled.
TEST_F(ToolMainTest, ListsTheGridCannotShowAreReportedAndTheChooserOpensAgain) {
  MakeDemo();
  const std::string file = "Velmora/CLIENTS/rsingh/EXP/lastset.7";
  std::string before = drives.Read(file);
  ASSERT_FALSE(before.empty());
  std::string text;
  OnNextModal([&](const std::string& w) { ChooseLine(w, "EXP  rsingh "); });
  OnNextModal([&](const std::string& w) {
    text = MessageText(w);
    PressButton(w, "OK");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_NE(text.find("rsingh\\EXP\\lastset.7: settings.scale: the list has 6 items"),
            std::string::npos)
      << text;
  // Lists that were refused must not be written back, not even in part.
  EXPECT_EQ(drives.Read(file), before);
}

TEST_F(ToolMainTest, AFailedWriteBackIsReportedNamingTheFile) {
  MakeDemo();
  const std::string file = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  std::string before = drives.Read(file);
  // Installed after the demo was made and the old content read, so the failure can only hit the
  // tool's own save. The object is declared before the scope that uses it and therefore outlives
  // it.
  RenameFailingFs failing("lastset.14ab");
  platform::ScopedFileSystem use(failing);
  std::string text;
  OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  abrown "); });
  OnNextModal([&](const std::string& w) {
    EXPECT_TRUE(Title(w).ends_with("\\SMR\\lastset.14ab")) << Title(w);
    PressButton(w, "OK");
  });
  // The grid's OK starts the save, so the error message follows directly. The chooser after it
  // shows that a failed save does not end the run.
  OnNextModal([&](const std::string& w) {
    text = MessageText(w);
    PressButton(w, "OK");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  EXPECT_NE(text.find("could not be saved to C:\\Velmora\\CLIENTS\\"), std::string::npos) << text;
  EXPECT_NE(text.find("lastset.14ab"), std::string::npos) << text;
  // The file keeps its content; the new one waits in the "$$" file.
  EXPECT_EQ(drives.Read(file), before);
  // The new text is complete in the "$$" file, with thresholds in the stored number form such as
  // "2.0", so the edit is not lost although the rename failed.
  EXPECT_NE(drives.Read(file + "$$").find("threshold=2.0|4.25|6.5|8.75"), std::string::npos);
}

// The cycle still ends at a protocol directory it cannot use, but after
// one message naming the file and what is wrong with it.
TEST_F(ToolMainTest, AnUnreadableLayoutIsNamedInOneMessageBeforeTheProgramEnds) {
  struct Case {
    const char* name;
    std::string lastlayout;  // "" removes the file
    std::string message;
  };
  const std::string file = "The file C:\\Velmora\\CLIENTS\\abrown\\SMR\\";
  // The layout value is the ending of the settings file's name: 99 leads to lastset.99. That is
  // why a value with backslashes has to be refused before a path is built from it.
  const Case cases[] = {
      {"no layout option", "[layout]\r\nname = x\r\n",
       file + "lastlayout.ini names no layout (no option layout in section layout)."},
      {"no lastset file for the layout", "[layout]\r\nlayout = 99\r\n",
       file + "lastset.99 cannot be read: No such file or directory"},
      {"no lastlayout.ini", "", file + "lastlayout.ini cannot be read: No such file or directory"},
      {"a layout name that leaves the directory", "[layout]\r\nlayout = x\\..\\..\\jdoe\\SMR\\x\r\n",
       file + "lastlayout.ini: the layout name \"x\\..\\..\\jdoe\\SMR\\x\" is not a file name."},
  };
  MakeDemo();
  // The rounds share one installation and replace the same lastlayout.ini. The third removes it
  // and the fourth writes it anew, so the order of the cases does no harm.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.lastlayout.empty()) std::filesystem::remove(drives.c() / "Velmora/CLIENTS/abrown/SMR/lastlayout.ini");
    else drives.Write("Velmora/CLIENTS/abrown/SMR/lastlayout.ini", c.lastlayout);
    std::vector<std::string> messages;
    OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  abrown "); });
    OnNextModal([&](const std::string& w) {
      messages.push_back(MessageText(w));
      // Takes one picture in the whole table, of the first message in the case without the file.
      if (messages.size() == 1 && c.lastlayout.empty()) tk::testing::SaveScreenshot(w, "tool_layout_cannot_be_read");
      tk::testing::FocusWindow(w);
      tk::testing::PressKey(w, "Return");  // the message answers Return
    });
    // No cancel is queued for a second chooser, since the run has to end by itself after the
    // message. It still returns 0, unlike a failed start.
    EXPECT_EQ(main(".", "C:\\Velmora"), 0);
    // Comparing the whole vector checks the number of messages as well as the text.
    EXPECT_EQ(messages, std::vector<std::string>{c.message + "\nThe settings editor ends here."});
    EXPECT_EQ(tk::testing::PendingModalHandlers(), 0u);
  }
}

// Calls the chooser step directly, without main, so the dictionary needs no more than the data
// path. A choice yields the directory, a cancel yields no value.
TEST_F(ToolMainTest, ProtocolDirectoryIsTheClientDirectoryAndTheClass) {
  MakeDemo();
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Velmora\\CLIENTS"));
  OnNextModal([&](const std::string& w) { ChooseLine(w, "AT   malvarez "); });
  std::optional<std::string> pdir = _get_client(".", edict);
  ASSERT_TRUE(pdir.has_value());
  EXPECT_TRUE(pdir->ends_with("malvarez\\AT")) << *pdir;
  EXPECT_TRUE(platform::Fs().IsDirectory(*pdir));
  CancelChooser();
  EXPECT_EQ(_get_client(".", edict), std::nullopt);
}

TEST_F(ToolMainTest, ClosingTheRootWindowIsRefusedWhileADialogIsUp) {
  MakeDemo();
  const std::string file = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  std::string before = drives.Read(file);
  // Each close of the root window rings the bell and leaves the dialog up
  // and working.
  auto close_root_and_check = [&](const std::string& dialog) {
    // The count is taken before the close and compared with a difference of one, so earlier bells
    // do not matter.
    uint64_t bells = tcl().bell_count();
    tk::testing::CloseWindow(".");
    // Lets the interpreter handle what the close request left pending; without this the checks
    // could run before its effect shows.
    tcl().Update();
    EXPECT_TRUE(tcl().WindowExists("."));
    EXPECT_EQ(tcl().Call({"winfo", "viewable", dialog}), "1");
    EXPECT_EQ(tcl().bell_count(), bells + 1);
  };
  OnNextModal([&](const std::string& w) {
    close_root_and_check(w);
    ChooseLine(w, "SMR  abrown ");
  });
  OnNextModal([&](const std::string& w) {
    // Types a 5 at the end of the first cell to prove that the grid still takes input and to leave
    // it with an edit. The close attempt comes while that edit is pending, and Cancel then has to
    // discard it.
    std::string cell = FindWidgets(w, "Entry").front();
    tk::testing::FocusWindow(cell);
    tk::testing::PressKey(cell, "End");
    tk::testing::TypeText(cell, "5");
    close_root_and_check(w);
    PressButton(w, "Cancel");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  // Neither the refused closes nor the cancelled edit may reach the file.
  EXPECT_EQ(drives.Read(file), before);
}

TEST_F(ToolMainTest, ClosingTheRootWindowWithNoDialogUpEndsTheRunBeforeTheNextChooser) {
  MakeDemo();
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Velmora\\CLIENTS"));
  // Has to come before the close: by default Tk destroys a window on a close request, while the
  // guard turns it into a flag and keeps the root window alive.
  GuardRootClose(".");
  EXPECT_FALSE(RootCloseRequested());
  tk::testing::CloseWindow(".");
  EXPECT_TRUE(RootCloseRequested());
  EXPECT_TRUE(tcl().WindowExists("."));
  // No chooser opens (the harness also fails a test on a dialog it cannot
  // answer).
  int announced = tk::testing::ModalAnnouncements();
  // The flag is already set, so the cycle has to return before it announces a dialog. No handler
  // is queued to answer one.
  RunCycle(".", edict);
  EXPECT_EQ(tk::testing::ModalAnnouncements(), announced);
}

TEST_F(ToolMainTest, AMissingClientDataFolderIsNamedWithBackslashes) {
  MakeDemo();
  // Done after the demo was made, so the settings still name a folder that is gone.
  std::filesystem::remove_all(drives.c() / "Velmora" / "CLIENTS");
  // The demo's "Client info" names that folder too, so the start first says
  // that a data path is invalid.
  OnNextModal([&](const std::string& w) {
    EXPECT_EQ(MessageText(w), "Error: Some user datapaths invalid and set to local directories");
    PressButton(w, "OK");
  });
  std::string text;
  // The second message ends the start: no chooser handler follows, and main returns 1 where a
  // cancelled chooser gives 0.
  OnNextModal([&](const std::string& w) {
    text = MessageText(w);
    PressButton(w, "OK");
  });
  EXPECT_EQ(main(".", "C:\\Velmora"), 1);
  EXPECT_EQ(text, clients::NoDataFolderMessage("C:\\Velmora\\CLIENTS"));
  EXPECT_NE(text.find("The client data folder C:\\Velmora\\CLIENTS does not exist."),
            std::string::npos);
  // A slash would show that a path of the host system, or a mixed one, had got into the text.
  EXPECT_EQ(text.find('/'), std::string::npos) << text;
  EXPECT_EQ(text.find("WORK"), std::string::npos) << text;
}

// A file system that takes its time over every client file, and, at the
// fourth one, photographs the window that holds the grab without handling
// any event (as the scan itself handles none).
class SlowScanFs : public testing::ForwardingFileSystem {
 public:
  // Filled in by Photograph and read by the test once main has returned.
  std::string title;
  // Stays at -1 if no picture could be taken or measured, so a missing picture fails the pixel
  // check instead of passing as a blank window.
  long dark_pixels = -1;
  std::string png;
  std::string ReadFile(const std::string& path, platform::FileKind kind) override {
    // Compares the bare name in lower case, and accepts it with or without a trailing dot, so
    // other files are neither delayed nor counted.
    std::string name = AsciiLower(platform::BaseName(path));
    if (name == "client" || name == "client.") {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The picture is taken before the fourth read is forwarded, in the middle of the scan. By
      // then four pauses of 5 ms, at least 20 ms, have passed.
      if (++clients_read_ == 4) Photograph();
    }
    return ForwardingFileSystem::ReadFile(path, kind);
  }

 private:
  void Photograph() {
    tk::Interp& tcl = tk::Interp::Get();
    // The busy window is found through its grab, as its path is not known here. Without a grab the
    // title stays empty, and the test's title check fails.
    std::vector<std::string> grabs = tcl.CallList({"grab", "current"});
    if (grabs.empty()) return;
    const std::string& top = grabs.front();
    title = tcl.Call({"wm", "title", top});
    std::string message = top + ".message";
    if (!tcl.WindowExists(message)) return;
    auto num = [&](const char* what, const std::string& w) {
      return std::stoi(tcl.Call({"winfo", what, w}));
    };
    std::string id = tcl.Call({"winfo", "id", top});
    // The variable names a folder for pictures to be kept in; without it they go to the system's
    // temporary directory.
    const char* folder = std::getenv("VELMORA_SCREENSHOTS");
    std::filesystem::path dir = folder != nullptr ? folder : std::filesystem::temp_directory_path();
    std::string xwd = (dir / "busy-during-scan.xwd").string();
    png = (dir / "busy-during-scan.png").string();
    // Dumps the window by its id as it stands on the screen. No Tk update is called, since that
    // would draw a message the tool itself had failed to draw.
    if (velmora::testing::RunProgram({"xwd", "-silent", "-id", id, "-out", xwd}).status != 0) return;
    // The PNG is for a person to look at, so its result is not checked; the measurement below
    // works on the dump.
    velmora::testing::RunProgram({"convert", xwd, png});
    // The message's area; its dark pixels are the text.
    std::string crop = std::to_string(num("width", message)) + "x" +
                       std::to_string(num("height", message)) + "+" +
                       std::to_string(num("rootx", message) - num("rootx", top)) + "+" +
                       std::to_string(num("rooty", message) - num("rooty", top));
    // The threshold turns the cropped area into pure black and white, and the negation makes dark
    // pixels 1. The mean times the area is then their number: 250 dark pixels in an area of 100 by
    // 10 give a mean of 0.25 and the result 250.
    velmora::testing::CliRun run = velmora::testing::RunProgram(
        {"convert", xwd, "-crop", crop, "+repage", "-colorspace", "Gray", "-threshold", "50%",
         "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
    // Removed only after the measurement, which still reads it.
    std::filesystem::remove(xwd);
    if (run.status == 0) dark_pixels = std::stol(run.out);
  }
  // Counts over the life of the object, so one instance takes at most one picture.
  int clients_read_ = 0;
};

TEST_F(ToolMainTest, TheBusyWindowShowsItsMessageWhileTheScanRuns) {
  if (!velmora::testing::OnPath("xwd") || !velmora::testing::OnPath("convert"))
    GTEST_SKIP() << "xwd or convert is not installed";
  MakeDemo();
  // A precondition: the index must be empty at the start, so that the run has client files to read
  // while the busy window is up.
  ASSERT_TRUE(drives.Read("Velmora/CLIENTS/Clients.index").empty());
  SlowScanFs slow;
  platform::ScopedFileSystem use(slow);
  CancelChooser();
  EXPECT_EQ(main(std::nullopt, "C:\\Velmora"), 0);
  EXPECT_EQ(slow.title, "Busy...");
  // The window has the root window's size, the message its 32-point text:
  // thousands of dark pixels, where a blank window has none.
  EXPECT_EQ(tcl().Call({"wm", "geometry", "."}).substr(0, 7), "800x600");
  // On failure the path of the picture is printed; an empty path means that Photograph gave up
  // before it had chosen one.
  EXPECT_GT(slow.dark_pixels, 2000) << slow.png;
  std::cout << "screenshot: " << slow.png << "\n";
}

// Screenshots of the grid (four and eight traces) and of the chooser on the
// demo installation, for a person to look at.
TEST_F(ToolMainTest, Screenshots) {
  MakeDemo();
  // Collects four pictures over seven dialogs: three choices, three grids and the final cancel.
  // Each cancelled grid leads back to the chooser, so the handlers alternate.
  std::vector<std::string> shots;
  OnNextModal([&](const std::string& w) {
    shots.push_back(tk::testing::SaveScreenshot(w, "chooser-demo"));
    ChooseLine(w, "SMR  abrown ");
  });
  OnNextModal([&](const std::string& w) {
    // Four lists for each of four traces make 16 entry fields; the grid with eight traces below
    // has 32.
    EXPECT_EQ(FindWidgets(w, "Entry").size(), 16u);
    shots.push_back(tk::testing::SaveScreenshot(w, "grid-4-traces"));
    PressButton(w, "Cancel");
  });
  OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  pnowak "); });
  OnNextModal([&](const std::string& w) {
    EXPECT_EQ(FindWidgets(w, "Entry").size(), 32u);
    shots.push_back(tk::testing::SaveScreenshot(w, "grid-8-traces"));
    PressButton(w, "Cancel");
  });
  OnNextModal([&](const std::string& w) { ChooseLine(w, "SMR  tkowalski "); });
  OnNextModal([&](const std::string& w) {
    shots.push_back(tk::testing::SaveScreenshot(w, "grid-pink-scale"));
    PressButton(w, "Cancel");
  });
  CancelChooser();
  EXPECT_EQ(main(".", "C:\\Velmora"), 0);
  // Fewer than four would mean that a handler did not run and a picture is missing.
  EXPECT_EQ(shots.size(), 4u);
}

}  // namespace
}  // namespace velmora::tool
