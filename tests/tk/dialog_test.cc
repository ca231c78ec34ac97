// Modal dialogs driven the way a person would: a handler runs when the
// dialog is shown and grabbed, presses a button or closes the window.
#include "tk/dialog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gui_harness.h"
#include "tk/message_box.h"
#include "tk/standard_dialogs.h"
#ifndef _WIN32
#include "support/cli_run.h"
#endif

namespace velmora::tk {
namespace {

using testing::CloseWindow;
using testing::FocusWindow;
using testing::OnNextModal;
using testing::PressButton;
using testing::PressKey;
using testing::TypeText;

// Braces, brackets, the dollar sign and spaces all mean something to Tcl. A name or text that was
// evaluated or split as a script on its way to Tk would come back changed or raise an error.
const std::string kTricky = "Save {all} [now] $x";

// Each test queues a handler with OnNextModal before it calls Activate, which does not return
// until the dialog ends. The handler therefore runs inside Activate, and may capture the test's
// locals by reference.
class DialogTest : public testing::GuiTest {
 protected:
  // Asks for `geometry` until `arrived` holds. Without a window manager, a
  // late ConfigureNotify of the window's first placement can make Tk drop
  // a request; a person would simply drag again.
  bool MoveLikeAPerson(const std::string& window, const std::string& geometry,
                       const std::function<bool()>& arrived) {
    // Each round tests `arrived` before asking again, so a request made in one round is judged in
    // the next.
    return testing::WaitUntil([&] {
      if (arrived()) return true;
      std::string now = tcl().Call({"wm", "geometry", window});
      // `wm geometry` answers with size and place, so a request for "+10+20" is compared with the
      // tail of "300x200+10+20": 13 - 6 = 7, the offset where the place begins. A matching tail
      // means the request still stands and is not repeated. The size test comes first because the
      // subtraction is unsigned and would wrap on a shorter answer.
      if (now.size() < geometry.size() || now.compare(now.size() - geometry.size(), geometry.size(), geometry) != 0)
        tcl().Call({"wm", "geometry", window, geometry});
      return false;
    });
  }

  std::string GrabWindow() {
    // Without a window argument, `grab current` lists the application's grabs. The list is empty
    // when there are none, which callers see as "".
    std::vector<std::string> grabs = tcl().CallList({"grab", "current"});
    return grabs.empty() ? "" : grabs.front();
  }
};

TEST_F(DialogTest, ReturnsTheNameOfEachButton) {
  Dialog dlg({.title = "Choose", .buttons = {"OK", "Cancel", kTricky}});
  // One dialog is activated three times, so this also checks that an answered dialog can be shown
  // again.
  for (const std::string& name : {std::string("OK"), std::string("Cancel"), kTricky}) {
    SCOPED_TRACE("button " + name);
    OnNextModal([&](const std::string& window) {
      EXPECT_EQ(window, dlg.window());
      EXPECT_EQ(GrabWindow(), dlg.window());
      PressButton(window, name);
    });
    EXPECT_EQ(dlg.Activate(), name);
    // Hidden between activations.
    EXPECT_EQ(tcl().Call({"winfo", "ismapped", dlg.window()}), "0");
    // A grab left behind would keep the application's other windows from getting pointer events.
    EXPECT_EQ(GrabWindow(), "");
  }
}

TEST_F(DialogTest, CloseControlAndOutsideDestroyGiveNothing) {
  // The order matters: the close control only hides the window, so the same dialog can be
  // activated again, while the destroy that follows ends its use.
  Dialog dlg({.title = "Close me", .buttons = {"OK"}});
  OnNextModal([](const std::string& window) { CloseWindow(window); });
  EXPECT_EQ(dlg.Activate(), std::nullopt);

  OnNextModal([&](const std::string& window) { tcl().Call({"destroy", window}); });
  EXPECT_EQ(dlg.Activate(), std::nullopt);
  EXPECT_EQ(GrabWindow(), "");
  // The window is gone for good: a further activation is an error.
  EXPECT_THROW(dlg.Activate(), Error);
}

TEST_F(DialogTest, ReturnPressesTheDefaultButtonOnly) {
  // The default is deliberately the second button, so an implementation that simply took the first
  // would answer "Yes" and fail.
  Dialog with_default({.title = "D", .buttons = {"Yes", "No"}, .default_button = "No"});
  OnNextModal([](const std::string& window) {
    FocusWindow(window);
    PressKey(window, "Return");
  });
  EXPECT_EQ(with_default.Activate(), "No");

  Dialog without({.title = "N", .buttons = {"OK", "Cancel"}});
  PromptDialog prompt({.dialog = {.title = "P", .buttons = {"OK", "Cancel"}}});
  // This prompt names no default button, so Return in its entry must leave the dialog up. The
  // final "Cancel" then comes from the button press alone.
  OnNextModal([&](const std::string& window) {
    FocusWindow(prompt.entry().path());
    PressKey(prompt.entry().path(), "Return");  // nothing happens
    EXPECT_TRUE(prompt.active());
    PressButton(window, "Cancel");
  });
  EXPECT_EQ(prompt.Activate(), "Cancel");
  // The constructor itself rejects a default that is not among the buttons, and button names that
  // repeat: Activate answers with a name, so two equal names could not be told apart.
  EXPECT_THROW(Dialog({.title = "Bad", .buttons = {"OK"}, .default_button = "Nope"}), Error);
  EXPECT_THROW(Dialog({.title = "Bad", .buttons = {"OK", "OK"}}), Error);
}

// Escape is Cancel, or the close control where there is no Cancel; Return
// presses the focused button before the default one. The focus is the
// dialog's from the start: no FocusWindow before the keys.
TEST_F(DialogTest, EscapeAndReturnAsPeopleExpectThem) {
  struct Case {
    std::vector<std::string> buttons;
    std::optional<std::string> default_button;
    std::string focused;  // the button given the focus first; "" none
    std::string key;
    std::optional<std::string> result;
  };
  // In the third row the focus on "No" must win over the default "Yes". In the second there is no
  // Cancel, so Escape yields no name at all.
  const std::vector<Case> cases = {
      {{"OK", "Cancel"}, "OK", "", "Escape", "Cancel"},
      {{"Close without saving", "Stay"}, "Stay", "", "Escape", std::nullopt},
      {{"Yes", "No"}, "Yes", "No", "Return", "No"},
      {{"OK", "Cancel"}, std::nullopt, "Cancel", "Return", "Cancel"},
      {{"OK"}, "OK", "", "Return", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " with focus on \"" + c.focused + "\"");
    // Filled by on_press, which accepts every button; it starts empty for each case.
    std::vector<std::string> pressed;
    Dialog dlg({.title = "Keys", .buttons = c.buttons, .default_button = c.default_button,
                .on_press = [&](const std::string& b) { pressed.push_back(b); return true; }});
    OnNextModal([&](const std::string& window) {
      std::string focus = tcl().Call({"focus"});
      // Tk path names start with the path of the window that contains them, so finding `window` at
      // position 0 accepts a focus on the dialog itself or on a widget inside it.
      EXPECT_EQ(focus.rfind(window, 0), 0u) << focus;
      if (!c.focused.empty()) {
        std::string button = testing::FindButton(window, c.focused);
        tcl().Call({"focus", button});
        PressKey(button, c.key);
      } else {
        PressKey(window, c.key);
      }
    });
    // With no result, `pressed` must stay empty as well: the close control does not call the press
    // handler.
    EXPECT_EQ(dlg.Activate(), c.result);
    // A Cancel goes through the press handler as a click would.
    EXPECT_EQ(pressed, c.result ? std::vector<std::string>{*c.result} : std::vector<std::string>{});
  }
}

#ifndef _WIN32
// Every kind of dialog and message box takes the keyboard focus when it
// appears, with or without a window manager (this binary runs under twm
// too): keys typed by a person, sent here through the X server to whatever
// holds its focus (xdotool, with no focus given by the test), act on it.
TEST_F(DialogTest, EveryDialogTakesTheFocusAndAnswersTheKeysAPersonTypes) {
  if (!velmora::testing::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // `show` builds a dialog, runs it and returns its answer as text, with "none" for no button, so
  // that dialogs and Tk's message boxes fit one table.
  struct Case {
    std::string name;
    std::vector<std::string> keys;  // xdotool key names
    std::function<std::string()> show;
    std::string result;
  };
  // Set by the prompt's case and checked after the loop, once that dialog has gone.
  std::string typed;
  const std::vector<Case> cases = {
      {"Escape is Cancel",
       {"Escape"},
       [] { return Dialog({.title = "Keys", .buttons = {"OK", "Cancel"}, .default_button = "OK"}).Activate().value_or("none"); },
       "Cancel"},
      {"Return presses the default button",
       {"Return"},
       [] { return Dialog({.title = "Keys", .buttons = {"Yes", "No"}, .default_button = "No"}).Activate().value_or("none"); },
       "No"},
      {"Escape is the close control without Cancel",
       {"Escape"},
       [] { return Dialog({.title = "Keys", .buttons = {"Close without saving", "Stay"}}).Activate().value_or("none"); },
       "none"},
      {"the tool's own message answers Return",
       {"Return"},
       [] { return MessageDialog({.dialog = {.title = "Short list", .buttons = {"OK"}, .default_button = "OK"},
                                  .text = "Too few values."}).Activate().value_or("none"); },
       "OK"},
      {"a prompt's entry takes what is typed",
       {"a", "b", "c", "Escape"},
       [&] {
         PromptDialog prompt({.dialog = {.title = "Name", .buttons = {"OK", "Cancel"}}});
         std::string r = prompt.Activate().value_or("none");
         // The text is read after Activate has returned: the entry outlives the activation and
         // keeps its text even when the answer is Cancel.
         typed = prompt.Text();
         return r;
       },
       "Cancel"},
      {"a list dialog's Escape",
       {"Down", "Escape"},
       [] {
         SelectionDialog list({.dialog = {.title = "Pick", .buttons = {"OK", "Cancel"}}});
         list.list().SetItems({"one", "two"});
         return list.Activate().value_or("none");
       },
       "Cancel"},
      {"Tk's message box: Return presses its default",
       {"Return"},
       [] { return MessageBox({.title = "Q", .message = "Sure?", .icon = MessageIcon::kQuestion,
                               .buttons = MessageButtons::kYesNo, .default_button = "no"}); },
       "no"},
      {"Tk's message box: Escape is Cancel",
       {"Escape"},
       [] { return MessageBox({.title = "Q", .message = "Go on?", .buttons = MessageButtons::kOkCancel}); },
       "cancel"},
      {"Tk's message box: Space presses the focused button",
       {"space"},
       [] { return MessageBox({.title = "Error", .message = "It failed.", .icon = MessageIcon::kError}); },
       "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnNextModal([&](const std::string& window) {
      // The focus comes to the window by itself.
      const bool focused = testing::WaitUntil([&] { return tcl().Call({"focus"}).rfind(window, 0) == 0; }, 5000);
      // Sending the keys now would deliver them to some other window. The dialog is closed
      // instead, so that `show` returns and the remaining cases still run.
      if (!focused) {
        ADD_FAILURE() << "the focus did not come to " << window << " (it is at \"" << tcl().Call({"focus"}) << "\")";
        CloseWindow(window);
        return;
      }
      // `xdotool key` is given no window, so the keys go wherever the X server's focus is, which
      // is the point of the test.
      std::vector<std::string> args = {"xdotool", "key"};
      args.insert(args.end(), c.keys.begin(), c.keys.end());
      EXPECT_EQ(velmora::testing::RunProgram(args).status, 0);
      // The keys end the dialog once the X server has passed them on; should
      // they not, the close control ends it after a while and says so.
      tcl().Call({"after", 5000, "set ::keys_timed_out 1; eval [wm protocol " + window + " WM_DELETE_WINDOW]"});
    });
    // The handler runs only inside `show` below, so resetting the flag here is early enough. It
    // also makes sure the variable exists, since reading an unset one is a Tcl error.
    tcl().Call({"set", "::keys_timed_out", 0});
    EXPECT_EQ(c.show(), c.result);
    EXPECT_EQ(tcl().Call({"set", "::keys_timed_out"}), "0") << "the keys did not end the dialog";
    // When the keys worked, the timeout script is still pending. Left alone, it would fire during
    // a later case, set that case's flag and ask for the close command of a window that may be
    // gone.
    for (const std::string& id : tcl().CallList({"after", "info"})) tcl().Call({"after", "cancel", id});
  }
  // Escape ended the prompt without adding a character to the three typed.
  EXPECT_EQ(typed, "abc");
}
#endif

TEST_F(DialogTest, PressHandlerCanRefuseAButton) {
  int ok_presses = 0;
  Dialog dlg({.title = "Refuse",
              .buttons = {"OK", "Cancel"},
              .on_press = [&](const std::string& button) {
                // The first OK makes the count 1 and returns false, which keeps the dialog up; the
                // second makes it 2 and returns true, which ends it.
                if (button == "OK") return ++ok_presses >= 2;
                return true;
              }});
  OnNextModal([&](const std::string& window) {
    PressButton(window, "OK");
    EXPECT_TRUE(dlg.active());
    EXPECT_EQ(tcl().Call({"winfo", "viewable", window}), "1");
    PressButton(window, "OK");
  });
  EXPECT_EQ(dlg.Activate(), "OK");
  EXPECT_EQ(ok_presses, 2);
}

TEST_F(DialogTest, ActivatingAShownDialogIsAnError) {
  Dialog dlg({.title = "Once", .buttons = {"OK"}});
  OnNextModal([&](const std::string& window) {
    // The refused second call must not disturb the first: the OK pressed next still ends it with
    // its normal result.
    EXPECT_THROW(dlg.Activate(), Error);
    PressButton(window, "OK");
  });
  EXPECT_EQ(dlg.Activate(), "OK");
}

TEST_F(DialogTest, NestedDialogsGiveTheGrabAndFocusBack) {
  // Declared before `outer`, whose press handler uses it by reference, and so destroyed after it.
  Dialog inner({.title = "Inner", .buttons = {"Done"}});
  std::optional<std::string> inner_result;
  PromptDialog outer({.dialog = {.title = "Outer",
                                 .buttons = {"More", "OK"},
                                 .on_press = [&](const std::string& button) {
                                   // "More" runs the inner dialog to its end within the press,
                                   // then returns false so that the outer one stays open.
                                   if (button != "More") return true;
                                   inner_result = inner.Activate();
                                   return false;
                                 }}});
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(GrabWindow(), outer.window());
    // Puts the focus on a known widget, so that the check after the inner dialog can tell whether
    // it came back to that very place.
    FocusWindow(outer.entry().path());
    // Queued before "More" is pressed, because that press activates the inner dialog and returns
    // only after it has ended.
    OnNextModal([&](const std::string& inner_window) {
      EXPECT_EQ(GrabWindow(), inner_window);
      PressButton(inner_window, "Done");
    });
    PressButton(window, "More");
    EXPECT_EQ(inner_result, "Done");
    EXPECT_EQ(GrabWindow(), outer.window());
    EXPECT_EQ(tcl().Call({"focus"}), outer.entry().path());
    TypeText(outer.entry().path(), "typed after");
    PressButton(window, "OK");
  });
  EXPECT_EQ(outer.Activate(), "OK");
  EXPECT_EQ(outer.Text(), "typed after");
  EXPECT_EQ(GrabWindow(), "");
}

TEST_F(DialogTest, CentredWithAThirdOfTheFreeHeightAbove) {
  Dialog dlg({.title = "Centred", .buttons = {"OK"}});
  // A frame of fixed size gives the dialog a body of its own to be measured and centred.
  tcl().Call({"frame", dlg.interior() + ".space", "-width", 300, "-height", 200});
  tcl().Call({"pack", dlg.interior() + ".space"});
  OnNextModal([&](const std::string& window) {
    int w = std::stoi(tcl().Call({"winfo", "width", window}));
    int h = std::stoi(tcl().Call({"winfo", "height", window}));
    auto [x, y] = testing::FramePlace(window);
    // The screen is taken as 1024x768. A window of 304x240 would belong at x = (1024 - 304) / 2 =
    // 360 and y = (768 - 240) / 3 = 176; one pixel either way is allowed.
    EXPECT_NEAR(x, (1024 - w) / 2, 1);
    EXPECT_NEAR(y, (768 - h) / 3, 1);
    EXPECT_TRUE(MoveLikeAPerson(window, "+10+20", [&] {
      return testing::FramePlace(window) == std::make_pair(10, 20);
    }));
    PressButton(window, "OK");
  });
  dlg.Activate();
  // The second activation must keep the place the window was moved to, not centre it again.
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(testing::FramePlace(window), std::make_pair(10, 20));  // its last place
    PressButton(window, "OK");
  });
  dlg.Activate();
}

TEST_F(DialogTest, GivenGeometryAndShownHook) {
  int shown = 0;
  Dialog dlg({.title = "Placed",
              .buttons = {"OK"},
              .placement = Placement::AtGeometry("=400x300+0+25"),
              .on_shown = [&] { ++shown; }});
  OnNextModal([&](const std::string& window) {
    // The leading "=" of the request is optional in a Tk geometry and does not appear in the one
    // read back.
    EXPECT_EQ(Geometry(window), "400x300+0+25");
    PressButton(window, "OK");
  });
  dlg.Activate();
  EXPECT_EQ(shown, 1);
}

TEST_F(DialogTest, FrozenWindowIsPutBack) {
  tcl().SetRootSize(800, 600);
  Dialog dlg({.title = "Frozen",
              .buttons = {"OK"},
              .placement = Placement::AtGeometry("=500x300+0+25")});
  std::string frozen;
  OnNextModal([&](const std::string& window) {
    MakeTransient(window, ".");
    FreezeGeometry(window);
    // Recorded after freezing and compared at the end with the requested geometry, which shows
    // that freezing by itself moves nothing.
    frozen = Geometry(window);
    // Tk sees the change when the server reports it, then puts it back.
    EXPECT_TRUE(MoveLikeAPerson(window, "300x200+100+100", [&] {
      return tcl().Call({"winfo", "width", window}) == "300";
    }));
    // This wait means something only because the width was first seen at 300; otherwise it could
    // succeed before the change had arrived.
    EXPECT_TRUE(testing::WaitUntil([&] { return Geometry(window) == frozen; }));
    EXPECT_EQ(tcl().Call({"winfo", "width", window}), "500");
    PressButton(window, "OK");
  });
  dlg.Activate();
  EXPECT_EQ(frozen, "500x300+0+25");
}

TEST_F(DialogTest, TransientToAWithdrawnRootStillShows) {
  // The tool's root window has no content and may be withdrawn.
  tcl().Call({"wm", "withdraw", "."});
  // The hook refers to `pick` inside its own initializer, which works because it runs during
  // Activate, when the object is complete.
  SelectionDialog pick({.dialog = {.title = "Select client",
                                   .buttons = {"OK", "Cancel"},
                                   .on_shown = [&] { MakeTransient(pick.window(), "."); }}});
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "transient", window}), ".");
    // Tk gives a transient window the state of its master, so one tied to a withdrawn root could
    // stay hidden while it holds the grab.
    EXPECT_EQ(tcl().Call({"winfo", "viewable", window}), "1");
    PressButton(window, "OK");
  });
  EXPECT_EQ(pick.Activate(), "OK");
}

// A type of the test's own, so that catching it proves the callback's exception came through and
// was not replaced by the toolkit's Error.
struct CallbackFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST_F(DialogTest, CallbackExceptionEndsTheActivationAndPropagates) {
  Dialog dlg({.title = "Fails",
              .buttons = {"Fail"},
              .on_press = [](const std::string&) -> bool { throw CallbackFailure("pressed"); }});
  // The press is put off to an idle callback, so the exception starts in the event loop that
  // Activate runs and not in this handler's own call.
  OnNextModal([](const std::string& window) {
    // Pressed from an event, as a person's click is.
    Interp::Get().Call({"after", "idle", Word::List({testing::FindButton(window, "Fail"), "invoke"})});
  });
  EXPECT_THROW(dlg.Activate(), CallbackFailure);
  // A failed activation must clean up like a normal one: no grab, a hidden window and a dialog
  // that is no longer active.
  EXPECT_EQ(GrabWindow(), "");
  EXPECT_EQ(tcl().Call({"winfo", "ismapped", dlg.window()}), "0");
  EXPECT_FALSE(dlg.active());
}

TEST_F(DialogTest, MessageDialogShowsAnyText) {
  // The explicit length 17 carries the text past its zero byte and ends it at \xe9, leaving out
  // the literal's last space. That byte alone is not valid UTF-8.
  std::string text = std::string("Error: line\0two \xe9 ", 17) + kTricky;
  MessageDialog msg({.dialog = {.title = kTricky, .buttons = {"OK"}}, .text = text, .icon = "error"});
  OnNextModal([&](const std::string& window) {
    EXPECT_EQ(tcl().Call({"wm", "title", window}), kTricky);
    // The lone \xe9 is shown as the character of that code, two bytes in UTF-8, so the same text
    // is now 18 bytes long. The zero byte survives.
    EXPECT_EQ(tcl().Call({msg.message_label(), "cget", "-text"}),
              std::string("Error: line\0two \xc3\xa9 ", 18) + kTricky);
    CloseWindow(window);
  });
  EXPECT_EQ(msg.Activate(), std::nullopt);
}

TEST_F(DialogTest, PromptDialogEntryHasTheFocus) {
  PromptDialog prompt({.dialog = {.title = "Date", .buttons = {"OK", "Cancel"}},
                       .label = "Date of birth",
                       .entry = {.width = 64, .validator = DateValidator()}});
  OnNextModal([&](const std::string& window) {
    // The entry takes the focus whenever the dialog has it.
    EXPECT_EQ(tcl().Call({"focus", "-lastfor", window}), prompt.entry().path());
    FocusWindow(window);
    EXPECT_EQ(tcl().Call({"focus"}), prompt.entry().path());
    // February has no 30th, so the entry turns pink but keeps the text, whereas the "x" below
    // never gets in. Seven BackSpaces cut the nine characters to "2/", and "29/2000" completes a
    // leap day. Had the "x" been kept, "2/3" would remain and the final text would be wrong.
    TypeText(prompt.entry().path(), "2/30/1990");
    EXPECT_TRUE(testing::IsPink(prompt.entry().path()));
    TypeText(prompt.entry().path(), "x");  // refused
    PressKey(prompt.entry().path(), "BackSpace");
    PressKey(prompt.entry().path(), "BackSpace");
    PressKey(prompt.entry().path(), "BackSpace");
    PressKey(prompt.entry().path(), "BackSpace");
    PressKey(prompt.entry().path(), "BackSpace");
    PressKey(prompt.entry().path(), "BackSpace");
    PressKey(prompt.entry().path(), "BackSpace");
    TypeText(prompt.entry().path(), "29/2000");
    EXPECT_FALSE(testing::IsPink(prompt.entry().path()));
    PressButton(window, "OK");
  });
  EXPECT_EQ(prompt.Activate(), "OK");
  EXPECT_EQ(prompt.Text(), "2/29/2000");
}

TEST_F(DialogTest, SelectionDialogDoubleClickPressesItsButton) {
  SelectionDialog pick({.dialog = {.title = "Select client", .buttons = {"OK", "Cancel"}},
                        .list = {.width = 40},
                        .double_click_button = "OK"});
  pick.list().SetItems({"first", kTricky, "third"});
  OnNextModal([&](const std::string&) { testing::DoubleClickLine(pick.list().listbox(), 1); });
  EXPECT_EQ(pick.Activate(), "OK");
  // The selection can still be read after the dialog has ended.
  EXPECT_EQ(pick.list().SelectedItems(), std::vector<std::string>{kTricky});
}

TEST_F(DialogTest, UnhandledDialogIsClosedAndReported) {
  // The harness never lets a dialog wait for nobody; here we expect its
  // complaint and take it back.
  Dialog dlg({.title = "Nobody", .buttons = {"OK"}});
  // Declared outside the macro, which runs its statement in a scope of its own, so that the result
  // can be checked afterwards.
  std::optional<std::string> result;
  // Passes only if the statement raises exactly one non-fatal failure containing this text; that
  // failure is then not counted against the test.
  EXPECT_NONFATAL_FAILURE(result = dlg.Activate(), "no handler queued");
  EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace velmora::tk
