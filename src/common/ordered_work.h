// Work on many independent items by a bounded pool of worker threads, with
// the results taken in item order on the calling thread.
//
// Made for file work that waits on a network share: each item's wait
// overlaps the others', while everything that must stay on one thread (the
// toolkit, writes, the order of the results) stays on the caller's. Work
// that does not wait (a local disk, its files cached) gains little from
// threads and may lose to them on a busy or single processor, so the pool
// starts only once the items are seen to take long.
//
//   std::vector<Result> results(names.size());
//   RunInOrder(names.size(), 32, std::chrono::microseconds(250),
//              [&](size_t i) { results[i] = Read(names[i]); },   // caller or a worker
//              [&](size_t i) { Use(results[i]); });               // the caller, i = 0, 1, ...
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace velmora {

// Calls work(i) for every i in [0, count), and take(i) on the calling thread
// for i = 0, 1, ... in order, each once work(i) has returned. The caller
// works the items itself while they take less than `slow` each on average;
// from the first moment they take longer (at once when `slow` is zero), the
// rest go to up to `threads` worker threads (never more than the items left;
// with 1 or 0, everything stays on the calling thread). work(i) must touch
// only what is its own: item i's inputs and slot; take(i) may use what
// work(i) left. An exception thrown by work(i) is rethrown by the call when
// take would come to i, and one thrown by take(i) as it is; either way the
// workers stop taking items and are joined before the call returns or throws.
void RunInOrder(size_t count, size_t threads, std::chrono::microseconds slow,
                const std::function<void(size_t)>& work, const std::function<void(size_t)>& take);

}  // namespace velmora
