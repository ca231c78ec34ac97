/*
 * Checks how a Command numbers its name and how a call merges bound arguments with those passed
 * in, as seen by the callback.
 */
#include "common/command.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Command, NamesRunFromOneHundredAndGrow) {
  Command a("press", [](const Command::Args&, const Command::Keywords&) {});
  Command b("press", [](const Command::Args&, const Command::Keywords&) {});
  // Numbers are process-wide; the second binder gets the next one.
  int na = std::stoi(a.name().substr(a.name().rfind('_') + 1));
  int nb = std::stoi(b.name().substr(b.name().rfind('_') + 1));
  // Only a lower bound, since Commands built earlier in the process may have taken numbers.
  EXPECT_GE(na, 100);
  EXPECT_EQ(nb, na + 1);
  EXPECT_EQ(a.name().substr(0, 6), "press_");
}

TEST(Command, AppendsPositionalAndBoundKeywordsWin) {
  Command::Args seen_args;
  Command::Keywords seen_kw;
  Command c(
      "f",
      [&](const Command::Args& args, const Command::Keywords& kw) {
        seen_args = args;
        seen_kw = kw;
      },
      {Value::Text("bound")}, {{"mode", Value::Int(1)}, {"only_bound", Value::Int(2)}});
  // The call's 7 and 8 follow the bound text; mode collides, and the bound 1 beats 99.
  c({Value::Int(7), Value::Int(8)}, {{"mode", Value::Int(99)}, {"extra", Value::Int(3)}});
  // Stops on a wrong count, before the indexing below runs past the end.
  ASSERT_EQ(seen_args.size(), 3u);
  EXPECT_EQ(seen_args[0], Value::Text("bound"));
  EXPECT_EQ(seen_args[1], Value::Int(7));
  EXPECT_EQ(seen_args[2], Value::Int(8));
  EXPECT_EQ(seen_kw.at("mode"), Value::Int(1));
  EXPECT_EQ(seen_kw.at("only_bound"), Value::Int(2));
  EXPECT_EQ(seen_kw.at("extra"), Value::Int(3));
}

}  // namespace
}  // namespace velmora
