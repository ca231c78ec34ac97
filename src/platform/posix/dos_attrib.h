// DOS attributes off Windows, read and written the way Samba stores them for
// a share that Windows workstations use: in the extended attribute
// user.DOSATTRIB, in its text form ("0x22") or the binary forms Samba writes
// (which begin with that text, or with an NDR header). A Windows share
// mounted with the kernel's SMB client shows them instead as the 32-bit
// value of user.cifs.dosattrib (or user.smb3.dosattrib): read when there
// is no user.DOSATTRIB.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::platform {

// The extended attribute that holds them.
inline constexpr const char* kDosAttribName = "user.DOSATTRIB";
// Where the kernel's SMB client shows them, in the order they are tried.
inline constexpr const char* kSmbClientDosAttribNames[] = {"user.cifs.dosattrib", "user.smb3.dosattrib"};

// Decodes a user.DOSATTRIB value; nothing recognisable gives 0.
uint32_t ParseDosAttrib(const std::string& blob);

// The attribute bits of the host file `host`, or kInvalidFileAttributes when
// it does not exist; the directory bit comes from its type.
uint32_t HostDosAttributes(const std::string& host);

// The attribute bits of the open directory `fd` (the directory bit set).
uint32_t DirectoryDosAttributes(int fd);
// The same for a directory on a local disk, whose extended attributes are all
// listed: one call lists them, and only those there are read (a directory
// without any costs one call instead of three).
uint32_t ListedDirectoryDosAttributes(int fd);

// Stores `attributes` less the directory bit on the host file `host` in text
// form (as setfattr or Samba 3 would). Throws FileError naming `path_text`
// when the file system refuses.
void SetHostDosAttributes(const std::string& path_text, const std::string& host,
                          uint32_t attributes);

}  // namespace velmora::platform
