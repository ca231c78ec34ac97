// Host files for tests, as bytes: whole files read and written by host path
// (never through the system's own file layer, which is what tests check),
// and the fixtures kept under tests/data.
//
//   WriteHostFile(dir / "a" / "CLIENT", "[client]\r\n");   // makes dir/a first
//   EXPECT_EQ(ReadHostFile(dir / "a" / "CLIENT"), "[client]\r\n");
//   std::string stream = ReadTestData("pickle/index_p1.pkl");
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::testing {

// The whole file; empty when it cannot be opened, so a missing file reads
// as "" (tests check that a file is gone this way).
inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file with `bytes`, making its missing folders first.
// Throws std::runtime_error when it cannot be written.
inline void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A new empty folder in the temporary directory, named `prefix` and a random
// tail ("velmora-3f9a0c1d"). Throws std::runtime_error when none can be made.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[17];
    std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(random()));
    std::filesystem::path folder = dir / (prefix + "-" + tail);
    std::error_code ec;
    if (std::filesystem::create_directory(folder, ec)) return folder;
  }
  throw std::runtime_error("cannot make a temporary folder in " + dir.string());
}

#ifdef VELMORA_TEST_DATA
// The fixture tests/data/`relative`. Throws std::runtime_error when it is
// missing, so that a lost fixture fails its test instead of reading as "".
inline std::string ReadTestData(const std::string& relative) {
  const std::filesystem::path path = std::filesystem::path(VELMORA_TEST_DATA) / relative;
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("no test data " + path.string());
  return ReadHostFile(path);
}
#endif

}  // namespace velmora::testing
