// DOS file attributes (the hidden and system flags of client directories).
//
// On Windows these are GetFileAttributes. Off Windows they are read the way
// Samba stores them for a share that Windows workstations use: from the
// extended attribute user.DOSATTRIB, in its text form ("0x22") or the binary
// forms Samba writes (which begin with that text, or with an NDR header).
// No attribute means no flags.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::platform {

inline constexpr uint32_t kAttributeReadOnly = 0x1;
inline constexpr uint32_t kAttributeHidden = 0x2;
inline constexpr uint32_t kAttributeSystem = 0x4;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;
// The extended attribute that holds them off Windows.
inline constexpr const char* kDosAttribName = "user.DOSATTRIB";

// The attribute bits of the file or directory, or kInvalidFileAttributes
// when it does not exist (as GetFileAttributes does). The directory bit is
// set from the file's type.
uint32_t GetFileAttributes(const std::string& path_text);

// Stores the attributes (text form, as setfattr or Samba 3 would). Throws
// FileError when the file system refuses extended attributes.
void SetFileAttributes(const std::string& path_text, uint32_t attributes);

// Decodes a user.DOSATTRIB value; nothing recognisable gives 0.
uint32_t ParseDosAttrib(const std::string& blob);

}  // namespace velmora::platform
