#include "clients/zip_writer.h"

#include <gtest/gtest.h>

#include "clients/archive_clients.h"
#include "support/host_files.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

TEST(ZipWriter, MembersComeBackThroughTheArchiveReader) {
  velmora::testing::TempDrives drives;
  // A text that deflates well, and one that is empty.
  std::string text = "[client]\r\nclientid = jdoe\r\n" + std::string(5000, ';') + "\r\n";
  ZipWriter zip;
  ASSERT_TRUE(zip.ok());
  EXPECT_TRUE(zip.Add("jdoe/client.", ""));
  EXPECT_TRUE(zip.Add("jdoe/CLIENT.", text));
  EXPECT_FALSE(zip.Add("jdoe/CLIENT.", "a second member of that name"));
  std::optional<std::string> bytes = zip.Finish();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->substr(0, 4), "PK\x03\x04");
  EXPECT_LT(bytes->size(), text.size());  // deflated
  velmora::testing::WriteHostFile(drives.c() / "Arch" / "jdoe.zip", *bytes);
  // The empty member is passed over; the second is the client text.
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\jdoe.zip"), text);

  // A writer ends with its archive.
  EXPECT_FALSE(zip.Add("jdoe/client", text));
  EXPECT_EQ(zip.Finish(), std::nullopt);
}

TEST(ZipWriter, AMemberWithAPasswordIsEncrypted) {
  velmora::testing::TempDrives drives;
  std::string text = "[client]\r\nclientid = locked\r\n";
  ZipWriter zip;
  ASSERT_TRUE(zip.Add("locked/client.", text, "secret"));
  std::optional<std::string> bytes = zip.Finish();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->find("clientid"), std::string::npos);
  velmora::testing::WriteHostFile(drives.c() / "Arch" / "locked.zip", *bytes);
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\locked.zip"), std::nullopt);
}

}  // namespace
}  // namespace velmora::clients
