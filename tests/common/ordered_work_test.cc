#include "common/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Every item is worked once and taken in order, on the calling thread, after
// its work; with more than one thread, the work runs off the calling thread
// and several items are in work at once.
TEST(RunInOrder, TakesEveryItemInOrderAfterItsWork) {
  struct Case {
    size_t count, threads;
  } cases[] = {{0, 8}, {1, 8}, {5, 0}, {5, 1}, {7, 3}, {200, 16}, {3, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " items, " << c.threads << " threads");
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> worked(c.count, 0);
    std::vector<std::thread::id> worker(c.count);
    std::vector<size_t> taken;
    std::atomic<int> in_work{0}, most_in_work{0};
    const bool pooled = c.threads > 1 && c.count > 1;
    RunInOrder(
        c.count, c.threads, std::chrono::microseconds(0),
        [&](size_t i) {
          const int now = ++in_work;
          for (int m = most_in_work; now > m && !most_in_work.compare_exchange_weak(m, now);) {
          }
          // On the pool the first item waits (a bounded while) for another to
          // start beside it; later items finish first, so taking in order has
          // to wait for them.
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (pooled && i == 0 && most_in_work < 2 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          std::this_thread::sleep_for(std::chrono::microseconds(i % 4 == 0 ? 300 : 10));
          worker[i] = std::this_thread::get_id();
          ++worked[i];
          --in_work;
        },
        [&](size_t i) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(worked[i], 1) << "taken before its work ended: " << i;
          taken.push_back(i);
        });
    std::vector<size_t> expected(c.count);
    for (size_t i = 0; i < c.count; ++i) expected[i] = i;
    EXPECT_EQ(taken, expected);
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(worked[i], 1) << i;
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(worker[i] != caller, pooled) << i;
    if (pooled) {
      EXPECT_GT(most_in_work.load(), 1);
    }
    EXPECT_LE(most_in_work.load(), static_cast<int>(std::max<size_t>(c.threads, 1)));
  }
}

// The first failure in item order is the one thrown, even when later items
// failed sooner; no item after it is taken, and the call returns only once
// no work is running any more.
TEST(RunInOrder, ThrowsTheFirstFailureInItemOrder) {
  for (size_t threads : {1, 2, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::vector<size_t> taken;
    std::atomic<int> running{0};
    try {
      RunInOrder(
          50, threads, std::chrono::microseconds(0),
          [&](size_t i) {
            ++running;
            if (i == 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            if (i == 20 || i == 30) throw std::runtime_error("item " + std::to_string(i));
          },
          [&](size_t i) { taken.push_back(i); });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 20");
    }
    EXPECT_EQ(running.load(), 0);
    ASSERT_EQ(taken.size(), 20u);
    EXPECT_EQ(taken.back(), 19u);
  }
  // A failure of take ends the call the same way.
  std::atomic<int> running{0};
  EXPECT_THROW(RunInOrder(
                   100, 8, std::chrono::microseconds(0),
                   [&](size_t) {
                     ++running;
                     std::this_thread::sleep_for(std::chrono::microseconds(50));
                     --running;
                   },
                   [&](size_t i) {
                     if (i == 3) throw std::logic_error("take");
                   }),
               std::logic_error);
  EXPECT_EQ(running.load(), 0);
}

// Quick items stay on the calling thread; once they are slow, the rest go
// to the pool, still taken in order.
TEST(RunInOrder, StartsThePoolOnlyOnceItemsAreSlow) {
  struct Case {
    const char* what;
    std::chrono::microseconds each, slow;
    bool pooled;
  } cases[] = {
      {"quick items", std::chrono::microseconds(0), std::chrono::seconds(10), false},
      {"slow items", std::chrono::microseconds(2000), std::chrono::microseconds(100), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> worker(40);
    std::vector<size_t> taken;
    RunInOrder(
        worker.size(), 8, c.slow,
        [&](size_t i) {
          std::this_thread::sleep_for(c.each);
          worker[i] = std::this_thread::get_id();
        },
        [&](size_t i) { taken.push_back(i); });
    ASSERT_EQ(taken.size(), worker.size());
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    EXPECT_EQ(worker[0], caller);  // the first item tells
    size_t off_caller = 0;
    for (const std::thread::id& id : worker) off_caller += id != caller;
    if (c.pooled) {
      EXPECT_GE(off_caller, worker.size() - 2);
    } else {
      EXPECT_EQ(off_caller, 0u);
    }
  }
}

}  // namespace
}  // namespace velmora
