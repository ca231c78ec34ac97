// velmora-data ini read, read-string, read-single, write, replace.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "apps/data/cli.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "platform/file_system.h"

namespace velmora::data {

namespace {

// Standard output as the writer's stream: bytes go out unchanged.
class StdoutFile : public platform::WritableFile {
 public:
  // A short count is a failure too. stdio may hold the bytes in its buffer, so a full disk can
  // first show up in Sync.
  void Write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) Fail();
  }
  void Sync() override {
    if (std::fflush(stdout) != 0) Fail();
  }
  // Flushes but leaves stdout open, since the stream belongs to the process and not to this
  // object.
  void Close() override { Sync(); }

 private:
  [[noreturn]] static void Fail() {
    // Copied first, because building the message strings may change errno.
    int err = errno;
    throw platform::FileError("<stdout>", err,
                              std::string("Cannot write standard output: ") + std::strerror(err));
  }
};

}  // namespace

namespace {

// Refuses a dictionary that the writer could not write so that it reads
// back: a key would be lost or read as another.
void CheckKeysWriteBack(const ConfigDict& dict, const std::string& path) {
  for (const auto& [key, value] : dict)
    if (!ini::KeyWritesBack(key))
      throw std::runtime_error(path + ": the key \"" + TerminalText(key) +
                               "\" cannot be written so that it reads back (a line break, a \"]\" in its "
                               "section, or an option that reads as a comment or ends early)");
}

}  // namespace

// Both kinds of parse failure come out as a runtime_error that begins with the path. ReadFile
// stays outside the try, so its own error passes through unchanged.
ConfigDict ReadDictJson(const std::string& path) {
  std::string text = platform::Fs().ReadFile(path);
  try {
    return ParseConfigDictJson(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(path + ": not JSON: " + e.what());
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

int RunIniRead(const Args& args) {
  ExpectArgs(args, 1, 1);
  PrintConfigDict(ini::LoadConfig(args[0]));
  return 0;
}

int RunIniReadString(const Args& args) {
  ExpectArgs(args, 1, 1);
  PrintConfigDict(ini::LoadConfigString(platform::Fs().ReadFile(args[0])));
  return 0;
}

int RunIniReadSingle(const Args& args) {
  ExpectArgs(args, 1, 1);
  PrintConfigDict(ini::LoadSingleConfig(args[0]));
  return 0;
}

int RunIniWrite(const CommandLine& line) {
  ExpectArgs(line.words, 1, 1);
  ConfigDict dict = ReadDictJson(line.words[0]);
  // Runs before --old is stored, so only the keys that came from the JSON file are checked, and
  // before the first byte is written.
  CheckKeysWriteBack(dict, line.words[0]);
  if (std::optional<std::string> old_file = line.Value("--old"))
    dict.Set(std::string(ini::kFilenameKey), *old_file);
  // StdoutFile writes through stdio, so text still held by std::cout has to go out first to keep
  // its place.
  std::cout.flush();
  StdoutFile out;
  int count = ini::WriteConfigFD(out, dict, false, line.Value("--sort").value_or(""));
  out.Close();
  // The count goes to standard error, so that standard output carries nothing but the written
  // dictionary.
  std::cerr << "keys without a dot: " << count << "\n";
  return 0;
}

int RunIniReplace(const CommandLine& line) {
  ExpectArgs(line.words, 2, 2);
  ConfigDict dict = ReadDictJson(line.words[0]);
  CheckKeysWriteBack(dict, line.words[0]);
  // Replaces a file name that the JSON may itself have given under this key: the second word
  // decides.
  dict.Set(std::string(ini::kFilenameKey), line.words[1]);
  // exc set: -1 and -3 come back as their errors, printed by main.
  ini::WriteConfig(dict, false, std::nullopt, line.Value("--sort").value_or(""), true);
  return 0;
}

}  // namespace velmora::data
