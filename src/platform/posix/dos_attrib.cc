#include "platform/posix/dos_attrib.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/dos_attributes.h"
#include "platform/file_error.h"

namespace velmora::platform {

namespace {

// The attribute bits from the first of the extended attributes that a file
// has: Samba's own user.DOSATTRIB, else the 32-bit value (in the host's
// byte order) that the kernel's SMB client shows for a file on a Windows
// share. `get(name, buf, size)` reads one as getxattr does.
template <typename Get>
uint32_t ReadAttributes(Get get) {
  char buf[256];
  const ssize_t n = get(kDosAttribName, buf, sizeof buf);
  if (n > 0) return ParseDosAttrib(std::string(buf, static_cast<size_t>(n)));
  for (const char* name : kSmbClientDosAttribNames) {
    uint32_t value = 0;
    if (get(name, buf, sizeof buf) == static_cast<ssize_t>(sizeof value)) {
      std::memcpy(&value, buf, sizeof value);
      return value;
    }
  }
  return 0;
}

}  // namespace

uint32_t ParseDosAttrib(const std::string& blob) {
  // Every form Samba writes, text or binary, starts with the text "0x..".
  if (blob.size() >= 2 && blob[0] == '0' && (blob[1] == 'x' || blob[1] == 'X')) {
    uint32_t value = 0;
    for (size_t i = 2; i < blob.size() && i < 10; ++i) {
      char c = blob[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else break;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
  }
  // A bare NDR blob: version, switch level, then the info whose first field
  // in every version (1 to 5) is the 32-bit attribute word, little-endian.
  if (blob.size() >= 8) {
    auto u16 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<unsigned char>(blob[at])) |
             static_cast<uint32_t>(static_cast<unsigned char>(blob[at + 1])) << 8;
    };
    uint32_t version = u16(0);
    if (version >= 1 && version <= 5 && u16(2) == version) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(blob[4 + i]);
      return v;
    }
  }
  return 0;
}

uint32_t HostDosAttributes(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return kInvalidFileAttributes;
  uint32_t attributes = ReadAttributes(
      [&](const char* name, char* buf, size_t size) { return ::getxattr(host.c_str(), name, buf, size); });
  if (S_ISDIR(st.st_mode)) attributes |= kAttributeDirectory;
  else attributes &= ~kAttributeDirectory;
  return attributes;
}

uint32_t DirectoryDosAttributes(int fd) {
  return ReadAttributes([&](const char* name, char* buf, size_t size) { return ::fgetxattr(fd, name, buf, size); }) |
         kAttributeDirectory;
}

uint32_t ListedDirectoryDosAttributes(int fd) {
  char names[1024];
  const ssize_t n = ::flistxattr(fd, names, sizeof names);
  if (n < 0) return DirectoryDosAttributes(fd);  // too many to list here, or none supported: each asked
  const std::string_view listed(names, static_cast<size_t>(n));
  auto has = [&](std::string_view name) {
    for (size_t at = 0; at < listed.size();) {
      const size_t end = std::min(listed.find('\0', at), listed.size());
      if (listed.substr(at, end - at) == name) return true;
      at = end + 1;
    }
    return false;
  };
  return ReadAttributes([&](const char* name, char* buf, size_t size) -> ssize_t {
           if (has(name)) return ::fgetxattr(fd, name, buf, size);
           errno = ENODATA;
           return -1;
         }) |
         kAttributeDirectory;
}

void SetHostDosAttributes(const std::string& path_text, const std::string& host,
                          uint32_t attributes) {
  char text[16];
  int len = std::snprintf(text, sizeof text, "0x%x", attributes & ~kAttributeDirectory);
  if (::setxattr(host.c_str(), kDosAttribName, text, static_cast<size_t>(len), 0) != 0)
    throw FileError(path_text, errno,
                    "Cannot set attributes of " + PathForMessage(path_text) + ": " + std::strerror(errno));
}

}  // namespace velmora::platform
