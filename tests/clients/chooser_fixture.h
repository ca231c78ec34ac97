// A data directory of clients for the chooser's tests: client files as the
// suite's other programs write them, class directories with stages files,
// an environment dictionary with the masking settings, and ZIP archives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clients/guid.h"
#include "clients/store.h"
#include "clients/zip_writer.h"
#include "support/host_files.h"
#include "support/temp_drives.h"

namespace velmora::clients::testing_support {

// A client file with mixed-case names, a comment and CR LF line ends.
inline std::string ClientText(const std::string& id, const std::string& full,
                              const std::optional<std::string>& xguid = std::nullopt) {
  std::string text = "; written by the intake program\r\n[Client]\r\nClientID = " + id +
                     "\r\nFullName = " + full + "\r\nBiologicalSex = F\r\n";
  if (xguid) text += "xguid = " + *xguid + "\r\n";
  return text + "\r\n[Info]\r\nOriginDate = yyyymmdd\r\n";
}

// Settings dictionary holding the given HipSelect / HipTitle (when set).
inline Value Settings(const std::optional<std::string>& hip_select,
                      const std::optional<std::string>& hip_title = std::nullopt) {
  Value settings = Value::NewDict();
  if (hip_select) settings.DictSet(Value::Text("HipSelect"), Value::Text(*hip_select));
  if (hip_title) settings.DictSet(Value::Text("HipTitle"), Value::Text(*hip_title));
  return settings;
}

// One ZIP member to write: name, content, and whether it is encrypted.
struct ZipMember {
  std::string name;
  std::string content;
  bool encrypted = false;
};

// Writes a ZIP archive at host path `path` (deflated members). Returns false
// when libzip refuses.
inline bool WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
  ZipWriter zip;
  for (const ZipMember& m : members)
    if (!zip.Add(m.name, m.content, m.encrypted ? "secret" : "")) return false;
  std::optional<std::string> bytes = zip.Finish();
  if (!bytes) return false;
  velmora::testing::WriteHostFile(path, *bytes);
  return true;
}

// The data directory C:\Data with an environment dictionary that names it and
// the archives directory C:\Arch.
class ChooserData {
 public:
  ChooserData() {
    std::filesystem::create_directories(drives.c() / "Data");
    edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
    edict.DictSet(Value::Text("ARCHIVES"), Value::Text("C:\\Arch"));
    edict.DictSet(Value::Text("SETTINGS"), Settings("All"));
  }

  // A client directory with its client file and a stages file in each class
  // of `classes`.
  void Client(const std::string& dir, const std::string& text,
              const std::vector<std::string>& classes = {}) {
    drives.Write("Data/" + dir + "/CLIENT", text);
    for (const std::string& c : classes) drives.Write("Data/" + dir + "/" + c + "/Stages.1", "x");
  }
  void SetMode(const std::string& hip_select) {
    edict.DictSet(Value::Text("SETTINGS"), Settings(hip_select));
  }
  std::filesystem::path DataDir() const { return drives.c() / "Data"; }
  std::filesystem::path ArchiveDir() const { return drives.c() / "Arch"; }
  std::string Read(const std::string& relative) const { return drives.Read("Data/" + relative); }

  velmora::testing::TempDrives drives;
  Edict edict = Value::NewDict();
  const std::string guid1 = *xconvert("{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}");
};

}  // namespace velmora::clients::testing_support
