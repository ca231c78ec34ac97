#include "common/ordered_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

namespace {

// What the workers and the caller share: the next item to start, and per
// item whether it is done and what it threw.
struct Board {
  explicit Board(size_t count) : done(count, 0), errors(count) {}
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ready;
  // Guarded by mutex: which items are done, and the one the caller waits for
  // (only its end wakes the caller, so that a pool on one processor does not
  // switch to the caller after every item).
  std::vector<char> done;
  std::vector<std::exception_ptr> errors;
  size_t awaited = static_cast<size_t>(-1);
};

void Worker(Board& board, size_t count, const std::function<void(size_t)>& work) {
  while (!board.stop.load(std::memory_order_relaxed)) {
    const size_t i = board.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= count) return;
    std::exception_ptr error;
    try {
      work(i);
    } catch (...) {
      error = std::current_exception();
    }
    bool wake;
    {
      std::lock_guard<std::mutex> lock(board.mutex);
      board.done[i] = 1;
      board.errors[i] = std::move(error);
      wake = board.awaited == i;
    }
    if (wake) board.ready.notify_one();
  }
}

// Stops and joins the workers however the caller's loop ends.
struct Crew {
  Board& board;
  std::vector<std::thread> threads;
  ~Crew() {
    board.stop = true;
    for (std::thread& t : threads) t.join();
  }
};

}  // namespace

void RunInOrder(size_t count, size_t threads, std::chrono::microseconds slow,
                const std::function<void(size_t)>& work, const std::function<void(size_t)>& take) {
  // The caller's own share: items while they are quick.
  size_t first = 0;
  const auto start = std::chrono::steady_clock::now();
  while (first < count && (threads <= 1 || slow.count() > 0)) {
    work(first);
    take(first);
    ++first;
    if (threads > 1 && std::chrono::steady_clock::now() - start > slow * first) break;
  }
  const size_t left = count - first;
  threads = std::min(threads, left);
  if (threads <= 1) {
    for (size_t i = first; i < count; ++i) {
      work(i);
      take(i);
    }
    return;
  }
  // The rest on the pool, numbered from 0 on the board.
  Board board(left);
  const std::function<void(size_t)> shifted = [&](size_t i) { work(first + i); };
  Crew crew{board, {}};
  crew.threads.reserve(threads);
  for (size_t t = 0; t < threads; ++t)
    crew.threads.emplace_back(Worker, std::ref(board), left, std::cref(shifted));
  for (size_t i = 0; i < left; ++i) {
    std::exception_ptr error;
    {
      std::unique_lock<std::mutex> lock(board.mutex);
      if (board.done[i] == 0) {
        board.awaited = i;
        board.ready.wait(lock, [&] { return board.done[i] != 0; });
        board.awaited = static_cast<size_t>(-1);
      }
      error = std::move(board.errors[i]);
    }
    if (error) std::rethrow_exception(error);
    take(first + i);
  }
}

}  // namespace velmora
