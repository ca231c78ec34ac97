// The measurement protocol shared by every velmora-bench task: the input is
// read before timing, the task runs N times, each iteration timed with a
// monotonic clock (freeing its result included), and the median seconds per
// iteration is the last line on stdout. Each iteration returns a checksum of
// its result; their sum goes to stderr so nothing can be optimised away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velmora::bench {

// One timed iteration; returns a checksum of what it produced.
using Iteration = std::function<uint64_t()>;

// A task prepares its input untimed (reading files, decoding) and returns
// the iteration to time. Throws on a failure.
using Task = std::function<Iteration(const std::string& input)>;

// Runs `iteration` n times; prints the checksum to stderr and the median to
// stdout. Returns the process exit status.
int Measure(const Iteration& iteration, long n);

// Reads a host file whole (untimed input).
std::string ReadInput(const std::string& path);

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes (tasks keep their scratch files
// there, never beside the inputs). Throws std::runtime_error when it cannot
// be created.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Folds `v` into the running checksum `h` (order-sensitive, cheap).
inline uint64_t Fold(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

}  // namespace velmora::bench
