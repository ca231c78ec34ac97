// DOS attributes kept in user.DOSATTRIB, as Samba keeps them.
#include "platform/posix/dos_attrib.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  std::string base = drives.c().string() + "/data/";
  // setfattr as an administrator would run it on the Samba share.
  if (testing::RunProgram({"setfattr", "-n", "user.DOSATTRIB", "-v", "\"0x2\"", base + "hid"}).status != 0 ||
      testing::RunProgram({"setfattr", "-n", "user.DOSATTRIB", "-v",
                           /* "0x24\0" then a version-3 NDR blob */ "0sMHgyNAAAAwADAAAAJAAAAA==", base + "sys"})
              .status != 0)
    GTEST_SKIP() << "no user extended attributes here";
  // The folder is "hid" on disk but asked for as "HID", so the look-up must ignore case before the
  // attribute is read.
  EXPECT_EQ(ReadDosAttributes("C:\\data\\HID") & (kAttributeHidden | kAttributeSystem), kAttributeHidden);
  EXPECT_EQ(ReadDosAttributes("C:\\data\\sys") & kAttributeSystem, kAttributeSystem);
  // Without the extended attribute a folder still reports the directory bit, whereas a missing
  // path gives the invalid value.
  EXPECT_EQ(ReadDosAttributes("C:\\data\\plain"), kAttributeDirectory);
  EXPECT_EQ(ReadDosAttributes("C:\\data\\none"), kInvalidFileAttributes);
  WriteDosAttributes("C:\\data\\plain", kAttributeSystem);
  // Only the system bit was written; the directory bit comes back because the path is a directory.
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
  // The handle and the path function must agree on the same folder.
  EXPECT_EQ(data->OpenSubdirectory("hid")->Attributes(), ReadDosAttributes("C:\\data\\hid"));
  EXPECT_EQ(data->OpenSubdirectory("hid")->Attributes() & kAttributeHidden, kAttributeHidden);
  EXPECT_EQ(data->OpenSubdirectory("plain")->Attributes(), kAttributeDirectory);
}
// On a local disk a directory's attributes are listed first and only those
// there are read: the bits must be those that asking for each name gives.
TEST(DirectoryHandle, ListedAttributesAreThoseAskedOneByOne) {
  testing::TempDrives drives;
  const uint32_t hidden_le = 0x2;  // the kernel's SMB client gives the host's byte order
  // The client's attribute holds the raw four bytes of the number, not hex text as Samba's does.
  const std::string hidden_word(reinterpret_cast<const char*>(&hidden_le), sizeof hidden_le);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> attributes;
    uint32_t expected;
  };
  std::vector<std::pair<std::string, std::string>> crowded;  // names past the listing's room
  // Each name takes 28 or 29 bytes with its ending zero, about 1730 in all, before the one that
  // matters is added.
  for (int i = 0; i < 60; ++i) crowded.emplace_back("user.some.other.attribute." + std::to_string(i), "x");
  crowded.emplace_back("user.smb3.dosattrib", hidden_word);
  // The expected bits leave out the directory bit, which is added at the comparison. Samba's value
  // wins when both are present, but an empty one gives way to the client's. A client value must be
  // exactly four bytes, so the three of "0x2" count as nothing. Names must match whole:
  // user.DOSATTRIBX is not user.DOSATTRIB.
  const std::vector<Case> cases = {
      {"none", {}, 0},
      {"Samba's", {{"user.DOSATTRIB", "0x4"}}, 0x4},
      {"the SMB client's", {{"user.cifs.dosattrib", hidden_word}}, 0x2},
      {"the SMB3 client's", {{"user.smb3.dosattrib", hidden_word}}, 0x2},
      {"Samba's before the client's", {{"user.cifs.dosattrib", hidden_word}, {"user.DOSATTRIB", "0x4"}}, 0x4},
      {"an empty Samba value, then the client's", {{"user.DOSATTRIB", ""}, {"user.cifs.dosattrib", hidden_word}}, 0x2},
      {"a client value of the wrong size", {{"user.cifs.dosattrib", "0x2"}}, 0},
      {"others only", {{"user.xdg.origin.url", "http://x"}, {"user.DOSATTRIBX", "0x2"}}, 0},
      {"too many names to list at once", crowded, 0x2},
  };
  std::unique_ptr<DirectoryHandle> data;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string name = "d" + std::to_string(i);
    drives.Write("data/" + name + "/CLIENT", "");
    const std::string host = (drives.c() / "data" / name).string();
    for (const auto& [attribute, value] : cases[i].attributes)
      if (::setxattr(host.c_str(), attribute.c_str(), value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    // Opened only once the first case has created the data folder. The later folders appear after
    // that, so the handle has to find entries made since it was opened.
    if (!data) data = Fs().OpenDirectory("C:\\data");
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Both ways of reading are asked on the same descriptor, so they cannot differ by folder.
    EXPECT_EQ(ListedDirectoryDosAttributes(fd), DirectoryDosAttributes(fd));
    ::close(fd);
    // The same bits must also come out through the handle, by name.
    EXPECT_EQ(data->OpenSubdirectory(name)->Attributes(), cases[i].expected | kAttributeDirectory);
  }
}
TEST(DosAttributes, BlobForms) {
  EXPECT_EQ(ParseDosAttrib("0x22"), 0x22u);
  // The length is given because the text holds zero bytes; the hex number ends at the first of
  // them.
  EXPECT_EQ(ParseDosAttrib(std::string("0x6\0\0\3\0", 7)), 0x6u);
  // With no hex text in front, the bits come from the little-endian word at offset 4.
  EXPECT_EQ(ParseDosAttrib(std::string("\3\0\3\0\x24\0\0\0", 8)), 0x24u);
  // Text that cannot be parsed gives no bits and no error, as does an empty value.
  EXPECT_EQ(ParseDosAttrib("junk"), 0u);
  EXPECT_EQ(ParseDosAttrib(""), 0u);
}
}  // namespace
}  // namespace velmora::platform
