// Every input of the fuzz targets' seed corpora (fuzz/corpus/<target>/) and
// every input that once broke something (tests/data/fuzz/<target>/), fed to
// the targets' own bodies (fuzz/entries.h), which check the targets'
// properties. So a fixed finding stays fixed without a fuzzing run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "entries.h"
#include "support/host_files.h"

namespace velmora::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpora = VELMORA_FUZZ_CORPUS;
const fs::path kRegressions = fs::path(VELMORA_TEST_DATA) / "fuzz";

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs `target` on every file of `dir`; returns how many there were.
size_t Replay(const Target& target, const fs::path& dir) {
  const std::vector<fs::path> files = FilesIn(dir);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    try {
      target.run(testing::ReadHostFile(file));
    } catch (const InvariantError& e) {
      ADD_FAILURE() << target.name << ": " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << target.name << ": unexpected error: " << e.what();
    }
  }
  return files.size();
}

TEST(FuzzRegression, SeedCorporaPassEveryTarget) {
  for (const Target& target : Targets()) {
    SCOPED_TRACE(target.name);
    EXPECT_GT(Replay(target, kCorpora / target.name), 0u) << "no seed corpus";
  }
}

TEST(FuzzRegression, InputsThatOnceBrokeSomethingPass) {
  size_t replayed = 0;
  for (const Target& target : Targets()) replayed += Replay(target, kRegressions / target.name);
  EXPECT_GT(replayed, 0u);
  // Every folder names a target, so that no input is kept without being run.
  for (const auto& e : fs::directory_iterator(kRegressions)) {
    if (!e.is_directory()) continue;
    EXPECT_TRUE(FindTarget(e.path().filename().string())) << "no fuzz target for " << e.path();
  }
}

}  // namespace
}  // namespace velmora::fuzz
