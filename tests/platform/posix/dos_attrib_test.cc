// DOS attributes kept in user.DOSATTRIB, as Samba keeps them.
#include "platform/posix/dos_attrib.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_attributes.h"
#include "platform/file_system.h"
#include "support/cli_run.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

TEST(DosAttributes, ReadFromSambaExtendedAttribute) {
  testing::TempDrives drives;
  drives.Write("data/hid/CLIENT", "");
  drives.Write("data/sys/CLIENT", "");
  drives.Write("data/plain/CLIENT", "");
  // The setfattr program needs the host path in its exact spelling, while the reads below use
  // Windows texts, one of them in another case.
  std::string base = drives.c().string() + "/data/";
  // setfattr as an administrator would run it on the Samba share.
  if (testing::RunProgram({"setfattr", "-n", "user.DOSATTRIB", "-v", "\"0x2\"", base + "hid"}).status != 0 ||
      testing::RunProgram({"setfattr", "-n", "user.DOSATTRIB", "-v",
                           /* "0x24\0" then a version-3 NDR blob */ "0sMHgyNAAAAwADAAAAJAAAAA==", base + "sys"})
              .status != 0)
    GTEST_SKIP() << "no user extended attributes here";
  // The mask leaves out the directory bit and others, so equality with the hidden bit also shows
  // that the system bit is clear.
  EXPECT_EQ(ReadDosAttributes("C:\\data\\HID") & (kAttributeHidden | kAttributeSystem), kAttributeHidden);
  EXPECT_EQ(ReadDosAttributes("C:\\data\\sys") & kAttributeSystem, kAttributeSystem);
  // Without the extended attribute a directory still reports its directory bit. A path that does
  // not exist gives the invalid value instead, so callers can tell the two apart.
  EXPECT_EQ(ReadDosAttributes("C:\\data\\plain"), kAttributeDirectory);
  EXPECT_EQ(ReadDosAttributes("C:\\data\\none"), kInvalidFileAttributes);
  WriteDosAttributes("C:\\data\\plain", kAttributeSystem);
  // The directory bit was not part of what was written, yet it is read back: it comes from the
  // file itself and is added to the stored bits.
  EXPECT_EQ(ReadDosAttributes("C:\\data\\plain"), kAttributeSystem | kAttributeDirectory);
}
TEST(DirectoryHandle, AttributesComeFromTheExtendedAttribute) {
  testing::TempDrives drives;
  drives.Write("data/hid/CLIENT", "");
  drives.Write("data/plain/CLIENT", "");
  if (testing::RunProgram({"setfattr", "-n", "user.DOSATTRIB", "-v", "\"0x2\"", (drives.c() / "data/hid").string()})
          .status != 0)
    GTEST_SKIP() << "no user extended attributes here";
  std::unique_ptr<DirectoryHandle> data = Fs().OpenDirectory("C:\\data");
  // The handle and the path function have to agree on the same directory.
  EXPECT_EQ(data->OpenSubdirectory("hid")->Attributes(), ReadDosAttributes("C:\\data\\hid"));
  EXPECT_EQ(data->OpenSubdirectory("hid")->Attributes() & kAttributeHidden, kAttributeHidden);
  EXPECT_EQ(data->OpenSubdirectory("plain")->Attributes(), kAttributeDirectory);
}
// The number may be hexadecimal text, which ends at the first NUL, or binary, where the expected
// 0x24 is the fifth byte. Explicit lengths keep the NULs in the strings. Text that holds no number
// gives 0, meaning no attributes, and is not an error.
TEST(DosAttributes, BlobForms) {
  EXPECT_EQ(ParseDosAttrib("0x22"), 0x22u);
  EXPECT_EQ(ParseDosAttrib(std::string("0x6\0\0\3\0", 7)), 0x6u);
  EXPECT_EQ(ParseDosAttrib(std::string("\3\0\3\0\x24\0\0\0", 8)), 0x24u);
  EXPECT_EQ(ParseDosAttrib("junk"), 0u);
  EXPECT_EQ(ParseDosAttrib(""), 0u);
}
}  // namespace
}  // namespace velmora::platform
