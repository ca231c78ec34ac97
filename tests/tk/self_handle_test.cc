#include "tk/self_handle.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora::tk {
namespace {

// An object with a member that calls back while it is destroyed, as a
// window's <Destroy> binding or a variable's trace does.
struct Owner {
  struct CallsBackWhenDestroyed {
    std::function<void()> callback;
    ~CallsBackWhenDestroyed() {
      if (callback) callback();
    }
  };
  CallsBackWhenDestroyed member;
  SelfHandle<Owner> self_{this};
};

TEST(SelfHandle, GivesTheObjectWhileItLivesAndNothingFromItsDestructionOn) {
  WeakSelf<Owner> weak;
  EXPECT_EQ(weak.get(), nullptr);
  bool seen_while_destroyed = true;
  {
    Owner owner;
    weak = owner.self_.Weak();
    WeakSelf<Owner> copy = weak;
    owner.member.callback = [copy, &seen_while_destroyed] {
      seen_while_destroyed = copy.get() != nullptr;
    };
    EXPECT_EQ(weak.get(), &owner);
    EXPECT_EQ(copy.get(), &owner);
  }
  EXPECT_FALSE(seen_while_destroyed);
  EXPECT_EQ(weak.get(), nullptr);
}

}  // namespace
}  // namespace velmora::tk
