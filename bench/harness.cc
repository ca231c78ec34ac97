/*
 * Times each call of an iteration separately and reports the median, so a few slow runs barely
 * move the result. Reading input and making scratch folders belong to a task's preparation, before
 * that loop starts. Failures there throw, and main turns them into exit status 1.
 */
#include "harness.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace velmora::bench {

int Measure(const Iteration& iteration, long n) {
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(n));
  uint64_t checksum = 0;
  for (long i = 0; i < n; ++i) {
    auto start = std::chrono::steady_clock::now();
    checksum += iteration();
    auto stop = std::chrono::steady_clock::now();
    seconds.push_back(std::chrono::duration<double>(stop - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  size_t m = seconds.size();
  // Sorted samples 1, 2, 4, 9 give 0.5 * (2 + 4) = 3. n must be at least 1, as main ensures, or
  // this would index an empty vector.
  double median = m % 2 ? seconds[m / 2] : 0.5 * (seconds[m / 2 - 1] + seconds[m / 2]);
  std::fprintf(stderr, "checksum %llu\n", static_cast<unsigned long long>(checksum));
  std::printf("%.9g\n", median);
  return 0;
}

std::string ReadInput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ScratchDir::ScratchDir() {
#ifdef _WIN32
  // No mkdtemp there: a name from the clock, taken only if it is new.
  const auto base = std::filesystem::temp_directory_path();
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path candidate = base / ("velmora-bench-" + std::to_string(tick + attempt));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a folder in " + base.string());
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern itself.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
#endif
}

ScratchDir::~ScratchDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace velmora::bench
