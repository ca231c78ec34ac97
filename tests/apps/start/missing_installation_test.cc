// A GUI program on a computer without the suite says which program it is,
// what is missing and how to get it; with the installation it says nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/data/demo.h"
#include "apps/start/gui_start.h"
#include "support/temp_drives.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const apps::GuiProgram kDesk = {.name = "velmora-clients", .title = "Velmora clients", .about = "desk"};

class MissingInstallationTest : public ::testing::Test {
 protected:
  testing::TempDrives drives_;
};

TEST_F(MissingInstallationTest, NamesTheProgramWhatIsMissingAndTheWayOut) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& c);
    const char* missing;
  };
  const Case cases[] = {
      {"no folder", [](const fs::path&) {}, "the folder C:\\Velmora is missing"},
      {"no schema", [](const fs::path& c) { fs::create_directories(c / "Velmora" / "BIN"); },
       "C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drives_.c() / "Velmora");
    c.make(drives_.c());
    const std::optional<std::string> message = apps::MissingInstallationMessage(kDesk, "C:\\Velmora");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->rfind("Velmora clients (velmora-clients) cannot start: ", 0), 0u) << *message;
    EXPECT_NE(message->find(c.missing), std::string::npos) << *message;
    EXPECT_NE(message->find("installer"), std::string::npos) << *message;
    EXPECT_NE(message->find("velmora-data demo"), std::string::npos) << *message;
  }
}

TEST_F(MissingInstallationTest, TheDemoInstallationLacksNothing) {
  data::MakeDemoInstallation("C:\\Velmora");
  EXPECT_EQ(apps::MissingInstallationMessage(kDesk, "C:\\Velmora"), std::nullopt);
}

}  // namespace
}  // namespace velmora
