// The embedding: words never become script, text forms both ways, C++
// callbacks and their errors, background errors, variables and traces.
#include "tk/interp.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/command.h"
#include "support/gui_harness.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace velmora::tk {
namespace {

using testing::GuiTest;

// The fixture adds no state. Tests share the interpreter behind tcl(), so widgets take fresh names
// from NewPath, and the fixed variable ::probe is set anew before each reading.
class InterpTest : public GuiTest {};

// Every part would change if Tcl parsed it as script: braces group, [now] would run a command, $x
// would be substituted and the spaces would split it into words.
const std::string kTricky = "Save {all} [now] $x";

TEST_F(InterpTest, WordsStayThemselves) {
  // With ::x set, a wrongly substituted $x gives this text and fails the comparison below, instead
  // of stopping with an error about a missing variable.
  tcl().Call({"set", "::x", "should not appear"});
  // These are the words that break naive quoting: a lone brace leaves a list unbalanced, [exit]
  // would end the process if it were evaluated, a lone backslash would escape what follows, and
  // the empty word would vanish if words were joined with spaces.
  std::vector<std::string> tricky_words = {kTricky, "{", "}", "[exit]", "$x", "\\", "a b", ""};
  for (const std::string& w : tricky_words) {
    SCOPED_TRACE("word \"" + w + "\"");
    EXPECT_EQ(tcl().Call({"set", "::probe", w}), w);
    // The trailing "end" guards the border between elements: an unquoted "{" would swallow it and
    // a lost empty word would leave one element instead of two.
    std::vector<std::string> back = tcl().CallList({"list", w, "end"});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], w);
    std::string label = tcl().NewPath(".", "label");
    tcl().Call({"label", label, "-text", w});
    EXPECT_EQ(tcl().Call({label, "cget", "-text"}), w);
  }
  // Word::List hands over the whole vector as one argument that Tcl reads as a list, so lrange
  // from 0 to end has to give back all eight elements unchanged.
  EXPECT_EQ(tcl().CallList({"lrange", Word::List(tricky_words), 0, "end"}), tricky_words);
}

TEST_F(InterpTest, WholeNumberResultsAreReadOrFailAsToolkitErrors) {
  // Blanks around the number, a plus sign and leading zeros are accepted, and "+0012" is decimal
  // 12, not octal 10. The smallest int is written as a subtraction because 2147483648 on its own
  // does not fit an int.
  const std::pair<std::string, int> numbers[] = {
      {"42", 42}, {" -7 ", -7}, {"+0012", 12}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& [text, value] : numbers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tcl().CallInt({"set", "::probe", text}), value);
  }
  // Each text breaks one rule: no digits, trailing characters, one more than the largest int, or
  // two numbers. "0x10" is refused although Tcl's own arithmetic would take it as 16.
  for (std::string_view text : {"", "abc", "1.5", "12px", "2147483648", "0x10", "1 2"}) {
    SCOPED_TRACE(text);
    try {
      tcl().CallInt({"set", "::probe", text});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      // The message starts its complaint with the command whose result could not be read, here
      // set.
      EXPECT_NE(std::string(e.what()).find("set: expected a whole number"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(tcl().CallInt({"no_such_command_here"}), Error);
  std::string label = tcl().NewPath(".", "label");
  tcl().Call({"label", label, "-text", "some text"});
  EXPECT_GT(tcl().CallInt({"winfo", "reqwidth", label}), 0);
  // Elements follow the same rules as single numbers, so " 7" gives 7. An empty list is an empty
  // vector and no error, while one bad element fails the whole call.
  EXPECT_EQ(tcl().CallIntList({"list", 3, "-1", " 7"}), (std::vector<int>{3, -1, 7}));
  EXPECT_EQ(tcl().CallIntList({"list"}), std::vector<int>());
  EXPECT_THROW(tcl().CallIntList({"list", 1, "x"}), Error);
}

TEST_F(InterpTest, TextFormsIntoTkAndBack) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  // In the third case \xe9 is followed by a space, which is not valid UTF-8, so the text is read
  // as Windows-1252: \xe9 becomes c3 a9 and \x80 becomes the euro sign, e2 82 ac. The NUL case
  // needs the explicit length 3, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},                   // valid UTF-8 as it is
      {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},     // Windows-1252 otherwise
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL kept
      {"\xf0\x9f\x98\x80 smile", "\xf0\x9f\x98\x80 smile"},  // beyond the BMP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bytes of size " + std::to_string(c.bytes.size()));
    EXPECT_EQ(tcl().Call({"set", "::probe", c.bytes}), c.shown);
    std::string label = tcl().NewPath(".", "label");
    tcl().Call({"label", label, "-text", c.bytes});
    // Packing and updating makes Tk lay the text out, so characters beyond the BMP have to get
    // through that as well before the label is asked for its text.
    tcl().Call({"pack", label});
    tcl().Update();
    EXPECT_EQ(tcl().Call({label, "cget", "-text"}), c.shown);
  }
  // Tcl counts characters here: 3 means the NUL is one character in the middle and did not end the
  // text.
  EXPECT_EQ(tcl().Call({"string", "length", std::string("a\0b", 3)}), "3");
}

TEST_F(InterpTest, FailedCallThrowsWithTclMessage) {
  try {
    tcl().Call({"nosuchcommand", "x"});
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("invalid command name \"nosuchcommand\""), std::string::npos)
        << e.what();
  }
  // The interpreter goes on working.
  EXPECT_EQ(tcl().Call({"expr", "1+1"}), "2");
}

TEST_F(InterpTest, FunctionsReceiveWordsAndReturnResults) {
  std::vector<std::string> seen;
  // The arguments leave out the command's own name, so two words after cmd give "got 2". The
  // lambda refers to the local seen, and the command is deleted before the test ends.
  std::string cmd = tcl().CreateFunction("echo", [&](const Interp::Args& args) {
    seen = args;
    return "got " + std::to_string(args.size());
  });
  EXPECT_EQ(tcl().Call({cmd, kTricky, "b"}), "got 2");
  EXPECT_EQ(seen, (std::vector<std::string>{kTricky, "b"}));
  // Evaluated as a script by Tk (button -command), data still stays data.
  std::string button = tcl().NewPath(".", "b");
  // A button keeps -command as a script and evaluates it on invoke. Word::List quotes the words
  // for that, so kTricky arrives as one argument.
  tcl().Call({"button", button, "-command", Word::List({cmd, kTricky})});
  tcl().Call({button, "invoke"});
  EXPECT_EQ(seen, (std::vector<std::string>{kTricky}));
  tcl().DeleteCommand(cmd);
  EXPECT_EQ(tcl().Call({"info", "commands", cmd}), "");
}

TEST_F(InterpTest, CommandBinderIsCalledByItsName) {
  Command::Args got;
  Command press("press", [&](const Command::Args& args, const Command::Keywords&) { got = args; },
                {Value::Text("OK")});
  std::string name = tcl().CreateCommand(press);
  EXPECT_EQ(name, press.name());
  tcl().Call({name, "line 1"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].AsString(), "OK");
  EXPECT_EQ(got[1].AsString(), "line 1");
  tcl().DeleteCommand(name);
}

TEST_F(InterpTest, CommandsDieWithTheirWindow) {
  std::string button = tcl().NewPath(".", "b");
  tcl().Call({"button", button});
  // The last argument names the owning window. Destroying the button must delete this command as
  // well as the one Bind made for it.
  std::string f = tcl().CreateFunction("owned", [](const Interp::Args&) { return ""; }, button);
  std::string bound = Bind(button, "<Enter>", [](const Interp::Args&) {});
  EXPECT_EQ(tcl().Call({"info", "commands", f}), f);
  tcl().Call({"destroy", button});
  EXPECT_EQ(tcl().Call({"info", "commands", f}), "");
  EXPECT_EQ(tcl().Call({"info", "commands", bound}), "");
  // An owner has to exist when the function is created.
  EXPECT_THROW(tcl().CreateFunction("x", [](const Interp::Args&) { return ""; }, ".nosuch"), Error);
}

TEST_F(InterpTest, CallbackMayDestroyItsOwnWindow) {
  std::string top = tcl().NewPath(".", "top");
  tcl().Call({"toplevel", top});
  std::string button = top + ".b";
  int calls = 0;
  // The button does not exist yet, so the toplevel is the owner: cutting ".top.b" at its last dot
  // gives ".top".
  std::string cmd = tcl().CreateFunction(
      "suicide",
      [&, top](const Interp::Args&) {
        ++calls;
        // This deletes the command whose lambda is still running. The lambda must nevertheless
        // finish, and its result must still reach the caller of invoke.
        Interp::Get().Call({"destroy", top});
        return std::string("after destroy");
      },
      button.substr(0, button.rfind('.')));
  tcl().Call({"button", button, "-command", cmd});
  EXPECT_EQ(tcl().Call({button, "invoke"}), "after destroy");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(tcl().WindowExists(top));
  EXPECT_EQ(tcl().Call({"info", "commands", cmd}), "");
}

// A type of the test's own shows that the original exception arrives, and not a toolkit Error
// carrying its text.
struct Boom : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST_F(InterpTest, CallbackExceptionIsRethrownFromTheCall) {
  // The return type is spelled out because a body that only throws would be deduced to return
  // void.
  std::string cmd = tcl().CreateFunction("thrower", [](const Interp::Args&) -> std::string {
    throw Boom("boom from C++");
  });
  // Through a Tcl frame: Tcl sees an error, never a C++ unwind, and a
  // Tcl catch does not swallow the exception.
  EXPECT_THROW(tcl().Call({"catch", Word::List({cmd})}), Boom);
  // Directly and through a widget.
  EXPECT_THROW(tcl().Call({cmd}), Boom);
  std::string button = tcl().NewPath(".", "b");
  tcl().Call({"button", button, "-command", cmd});
  EXPECT_THROW(tcl().Call({button, "invoke"}), Boom);
  // Nothing may stay stored after the rethrows, or a later unrelated call would throw it.
  EXPECT_FALSE(tcl().HasPending());
}

TEST_F(InterpTest, ExceptionInAnEventIsRethrownWhenTheEventReturns) {
  std::string frame = tcl().NewPath(".", "f");
  tcl().Call({"frame", frame});
  tcl().Call({"pack", frame});
  tcl().Update();
  Bind(frame, "<<Probe>>", [](const Interp::Args&) { throw Boom("in binding"); });
  // With -when tail the event is only queued, so this call succeeds and the binding runs inside
  // the Update that follows.
  tcl().Call({"event", "generate", frame, "<<Probe>>", "-when", "tail"});
  EXPECT_THROW(tcl().Update(), Boom);
  // The same error is not reported a second time through bgerror.
  EXPECT_NO_THROW(tcl().Update());
}

TEST_F(InterpTest, BackgroundErrorsComeToCppWithoutADialog) {
  // The idle script fails outside any Call, so Tcl can only report it as a background error;
  // Update has to turn that into an Error.
  tcl().EvalScript("after idle {error {tcl side failure}}");
  try {
    tcl().Update();
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("tcl side failure"), std::string::npos) << e.what();
  }
  // A second round of events would let a dialog appear if one had been scheduled.
  tcl().Update();
  EXPECT_EQ(testing::FindWidgets(".", "Dialog").size(), 0u);
  EXPECT_EQ(tcl().Call({"winfo", "exists", ".bgerrorDialog"}), "0");
}

TEST_F(InterpTest, ReporterTakesErrorsOfTheEventLoop) {
  std::vector<std::string> reported;
  // While a reporter is set, Update hands it the error and does not throw. The exception_ptr has
  // to be rethrown to get at the message.
  tcl().SetErrorReporter([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported.push_back(x.what());
    }
  });
  tcl().EvalScript("after idle {error first}");
  EXPECT_NO_THROW(tcl().Update());
  // The reporter refers to the local reported, so it is removed before the ASSERT, which may leave
  // the test early.
  tcl().SetErrorReporter(nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("first"), std::string::npos);
}

TEST_F(InterpTest, NewPathsAreUniqueChildren) {
  std::string a = tcl().NewPath(".", "w");
  std::string b = tcl().NewPath(".", "w");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(".w", 0), 0u);
  // rfind with position 0 tests for a prefix. The parent .x is never created here: a path is only
  // a name.
  EXPECT_EQ(tcl().NewPath(".x", "y").rfind(".x.y", 0), 0u);
}

TEST_F(InterpTest, RootSizeValues) {
  tcl().SetRootSize(800, 600);
  EXPECT_EQ(tcl().maxw(), 800);
  EXPECT_EQ(tcl().maxh(), 600);
}

TEST_F(InterpTest, TypedVariables) {
  TextVariable text(kTricky);
  EXPECT_EQ(text.Get(), kTricky);
  EXPECT_EQ(tcl().Call({"set", text.name()}), kTricky);

  IntVariable number(42);
  EXPECT_EQ(number.Get(), 42);
  tcl().Call({"set", number.name(), " -7 "});
  EXPECT_EQ(number.Get(), -7);
  // Tcl stores the text without complaint; the error comes when Get has to read it as a number.
  tcl().Call({"set", number.name(), "seven"});
  EXPECT_THROW(number.Get(), Error);

  RealVariable real(5);
  // A whole real keeps its decimal point in text form.
  EXPECT_EQ(real.GetText(), "5.0");
  real.Set(0.1);
  EXPECT_DOUBLE_EQ(real.Get(), 0.1);

  BoolVariable flag(true);
  EXPECT_TRUE(flag.Get());
  tcl().Call({"set", flag.name(), "no"});
  EXPECT_FALSE(flag.Get());

  std::string name = text.name();
  {
    // The Tcl variable must be unset when its object leaves the block; the copied name outlives it
    // for the check.
    TextVariable gone("x");
    name = gone.name();
  }
  EXPECT_EQ(tcl().Call({"info", "exists", name}), "0");
}

TEST_F(InterpTest, TracesFollowWritesAndEndWithTheirObject) {
  IntVariable v(1);
  int writes = 0;
  {
    // A write counts once whether it comes from Tcl or from Set. The trace ends with this block,
    // so the later Set(4) leaves the count at 3.
    Trace trace = v.OnWrite([&] { ++writes; });
    tcl().Call({"set", v.name(), 2});
    v.Set(3);
    EXPECT_EQ(writes, 2);
    // A checkbutton writes through -variable, as a person's click would.
    std::string check = tcl().NewPath(".", "check");
    tcl().Call({"checkbutton", check, "-variable", v.name()});
    tcl().Call({check, "invoke"});
    EXPECT_EQ(writes, 3);
  }
  v.Set(4);
  EXPECT_EQ(writes, 3);
}

TEST_F(InterpTest, ThrowingTraceRefusesTheWriteAndRethrows) {
  TextVariable v("a");
  Trace trace = v.OnWrite([] { throw Boom("trace refuses"); });
  // Both ways of writing, Tcl's set and the object's Set, must give back the Boom itself.
  EXPECT_THROW(tcl().Call({"set", v.name(), "b"}), Boom);
  EXPECT_THROW(v.Set("c"), Boom);
}

TEST_F(InterpTest, TraceSeesUnsetBySomeoneElse) {
  // Held by pointer so that the variable can be destroyed while its trace still exists. An unset
  // from outside counts as one call, after which the text reads as empty.
  auto v = std::make_unique<TextVariable>("a");
  int calls = 0;
  Trace trace = v->OnWrite([&] { ++calls; });
  tcl().Call({"unset", v->name()});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(v->GetText(), "");
  v.reset();  // its own unset is not reported
  EXPECT_EQ(calls, 1);
  // Resetting the trace has to work with the variable already gone.
  trace.Reset();
}

}  // namespace
}  // namespace velmora::tk
