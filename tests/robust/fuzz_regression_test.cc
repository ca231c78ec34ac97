// Every input of the fuzz targets' seed corpora (fuzz/corpus/<target>/) and
// every input that once broke something (tests/data/fuzz/<target>/), fed to
// the targets' own bodies (fuzz/entries.h), which check the targets'
// properties. So a fixed finding stays fixed without a fuzzing run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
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

// A dictionary line libFuzzer accepts: blank, a comment, or an optional
// name, "=" and a quoted text whose only escapes are \\, \" and \xAB. It
// refuses the whole file at the first other line, and the target then does
// not run at all.
bool IsDictionaryLine(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] == '#') return true;
  const size_t open = line.find('"', start);
  if (open == std::string::npos || line.back() != '"' || open + 1 >= line.size()) return false;
  if (open != start) {
    const std::string name = line.substr(start, open - start);
    if (name.back() != '=') return false;
  }
  for (size_t i = open + 1; i + 1 < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') return false;
    if (c != '\\') continue;
    const char next = i + 2 < line.size() ? line[i + 1] : '\0';
    if (next == '\\' || next == '"') {
      ++i;
    } else if (next == 'x' && i + 3 < line.size() - 1 && std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

TEST(FuzzRegression, EveryTargetHasADictionaryLibFuzzerAccepts) {
  const fs::path dictionaries = kCorpora.parent_path() / "dict";
  for (const Target& target : Targets()) {
    const fs::path file = dictionaries / (std::string(target.name) + ".dict");
    ASSERT_TRUE(fs::is_regular_file(file)) << "no dictionary " << file;
    int number = 0;
    for (const std::string& line : Split(testing::ReadHostFile(file), '\n')) {
      ++number;
      EXPECT_TRUE(IsDictionaryLine(line)) << file.string() << ":" << number << ": " << line;
    }
  }
  EXPECT_TRUE(IsDictionaryLine(R"(tab="\x09")"));
  EXPECT_FALSE(IsDictionaryLine(R"("\n")"));
}

}  // namespace
}  // namespace velmora::fuzz
