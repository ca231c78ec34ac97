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
  std::vector<char> done;  // guarded by mutex
  std::vector<std::exception_ptr> errors;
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
    {
      std::lock_guard<std::mutex> lock(board.mutex);
      board.done[i] = 1;
      board.errors[i] = std::move(error);
    }
    board.ready.notify_all();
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

void RunInOrder(size_t count, size_t threads, const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& take) {
  threads = std::min(threads, count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i);
      take(i);
    }
    return;
  }
  Board board(count);
  Crew crew{board, {}};
  crew.threads.reserve(threads);
  for (size_t t = 0; t < threads; ++t)
    crew.threads.emplace_back(Worker, std::ref(board), count, std::cref(work));
  for (size_t i = 0; i < count; ++i) {
    std::exception_ptr error;
    {
      std::unique_lock<std::mutex> lock(board.mutex);
      board.ready.wait(lock, [&] { return board.done[i] != 0; });
      error = std::move(board.errors[i]);
    }
    if (error) std::rethrow_exception(error);
    take(i);
  }
}

}  // namespace velmora
