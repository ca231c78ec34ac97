// DOS file attributes (the hidden and system flags of client directories).
//
// They are read and written through the file system in use (Fs(),
// file_system.h). On Windows they are the file's own attributes; off Windows
// they are kept as Samba keeps them for a share that Windows workstations
// use (see posix/dos_attrib.h). No stored attributes means no flags.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::platform {

inline constexpr uint32_t kAttributeReadOnly = 0x1;
inline constexpr uint32_t kAttributeHidden = 0x2;
inline constexpr uint32_t kAttributeSystem = 0x4;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// The attribute bits of the file or directory, or kInvalidFileAttributes
// when it does not exist. The directory bit is set from the file's type.
// Never throws.
uint32_t ReadDosAttributes(const std::string& path_text);

// Stores the attributes (the directory bit is the file's type and is not
// stored). Throws FileError when the file is missing or its file system
// refuses them.
void WriteDosAttributes(const std::string& path_text, uint32_t attributes);

}  // namespace velmora::platform
