#include "common/block_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/value.h"

namespace velmora {
namespace {

// Each case runs on a thread of its own, whose cache starts empty.
template <typename Body>
void OnFreshThread(Body body) {
  std::thread(body).join();
}

TEST(BlockCache, AFreedBlockServesTheNextOfItsSizeClass) {
  if (!kBlocksKept) GTEST_SKIP() << "nothing is kept under a sanitizer";
  OnFreshThread([] {
    // 129 to 144 bytes are one class: the whole class size is usable.
    void* a = AllocateSmallBlock(130);
    std::memset(a, 0xAB, 144);
    FreeSmallBlock(a, 130);
    void* b = AllocateSmallBlock(144);
    EXPECT_EQ(b, a);
    void* c = AllocateSmallBlock(129);
    EXPECT_NE(c, a);  // the class has nothing kept now
    // Another class does not take it.
    FreeSmallBlock(b, 144);
    void* d = AllocateSmallBlock(160);
    EXPECT_NE(d, a);
    EXPECT_EQ(AllocateSmallBlock(140), a);
    FreeSmallBlock(a, 140);
    FreeSmallBlock(c, 129);
    FreeSmallBlock(d, 160);
    EXPECT_EQ(KeptBlockBytes(), 144u + 144u + 160u);
  });
}

TEST(BlockCache, KeepsNoMoreThanItsCap) {
  if (!kBlocksKept) GTEST_SKIP() << "nothing is kept under a sanitizer";
  OnFreshThread([] {
    EXPECT_EQ(KeptBlockBytes(), 0u);
    std::vector<void*> blocks(kMaxKeptBytes / kMaxCachedSize + 100);
    for (void*& block : blocks) block = AllocateSmallBlock(kMaxCachedSize);
    for (void* block : blocks) FreeSmallBlock(block, kMaxCachedSize);
    EXPECT_EQ(KeptBlockBytes(), kMaxKeptBytes);
    for (void*& block : blocks) block = AllocateSmallBlock(kMaxCachedSize - 1);
    EXPECT_EQ(KeptBlockBytes(), 0u);
    for (void* block : blocks) FreeSmallBlock(block, kMaxCachedSize - 1);
    void* big = AllocateSmallBlock(kMaxCachedSize + 1);
    FreeSmallBlock(big, kMaxCachedSize + 1);
    EXPECT_EQ(KeptBlockBytes(), kMaxKeptBytes);
  });
}

// Values made on one thread and freed on another, while both threads make
// and free others, with the threads ending (and giving their blocks back)
// in between.
TEST(BlockCache, ValuesCrossThreads) {
  const std::string long_text(200, 't');
  auto make = [&](int i) {
    return Value::Tuple({Value::Text(long_text + std::to_string(i)), Value::List({Value::Int(i)}),
                         Value::NewDict()});
  };
  std::vector<Value> from_worker;
  std::thread worker([&] {
    for (int i = 0; i < 2000; ++i) {
      Value scratch = make(-i);
      from_worker.push_back(make(i));
    }
  });
  worker.join();
  std::vector<Value> from_main;
  for (int i = 0; i < 2000; ++i) from_main.push_back(make(i));
  std::thread freer([&] {
    from_main.clear();
    for (int i = 0; i < 100; ++i) from_main.push_back(make(i));
  });
  freer.join();
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(from_worker[static_cast<size_t>(i)].Items()[0].AsString(), long_text + std::to_string(i));
  from_worker.clear();
  EXPECT_EQ(from_main[99].Items()[1].Items()[0].AsInt(), 99);
}

}  // namespace
}  // namespace velmora
