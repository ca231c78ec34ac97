// What the tests of the preference page and of the notebook share: a file
// system that counts rewrites and can refuse writes, typing over a field as
// a person does, and the "Data STORED" notices on screen.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "support/forwarding_file_system.h"
#include "support/gui_harness.h"

namespace velmora::prefeditor::testing {

// Counts the renames into each file (by its name) and can refuse every write.
struct WatchedFileSystem : velmora::testing::ForwardingFileSystem {
  std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& path) override {
    if (refuse) throw platform::FileError(path, EACCES, "Cannot open " + path);
    return inner().OpenForWrite(path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    ++renames[to.substr(to.find_last_of("\\/") + 1)];
    inner().Rename(from, to);
  }
  int TotalRenames() const {
    int total = 0;
    for (const auto& [name, count] : renames) total += count;
    return total;
  }
  bool refuse = false;
  std::map<std::string, int> renames;
};

// Replaces the text of an entry or counter by typing, as a person does.
inline void Retype(const std::string& entry, const std::string& text) {
  tk::Interp& tcl = tk::Interp::Get();
  tk::testing::FocusWindow(entry);
  tk::testing::SelectEntryRange(entry, 0, static_cast<int>(tcl.Call({entry, "get"}).size()));
  tk::testing::PressKey(entry, "BackSpace");
  tk::testing::TypeText(entry, text);
}

// The "Data STORED" notices on screen.
inline std::vector<std::string> Notices() {
  std::vector<std::string> notices;
  for (const std::string& w : tk::Interp::Get().CallList({"winfo", "children", "."}))
    if (w.rfind(".stored", 0) == 0) notices.push_back(w);
  return notices;
}

}  // namespace velmora::prefeditor::testing
