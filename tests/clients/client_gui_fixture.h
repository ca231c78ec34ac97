// The set-up the client windows' GUI tests share: a data directory of
// clients (ChooserData) and a display with an 800 x 600 root window, the
// fixed font the lists use, and the process-wide environment dictionary
// restored after each test.
#pragma once

#include "chooser_fixture.h"
#include "clients/store.h"
#include "support/gui_harness.h"

namespace velmora::clients {

class ClientGuiTest : public tk::testing::GuiTest, public testing_support::ChooserData {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    saved_ = localedict();
    tcl().SetRootSize(800, 600);
    edict.DictSet(Value::Text("FIXFONT"),
                  Value::Tuple({Value::Text("Lucida Console"), Value::Int(11)}));
  }
  void TearDown() override {
    SetEdict(saved_);
    GuiTest::TearDown();
  }

 private:
  Edict saved_;
};

}  // namespace velmora::clients
