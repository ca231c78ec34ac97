#include "platform/paths.h"

#include "platform/internal/host.h"

namespace velmora::platform {

using internal::IsSeparator;

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() || IsSeparator(dir.back())) return std::string(dir) + std::string(name);
  return std::string(dir) + "\\" + std::string(name);
}

std::string BaseName(std::string_view path_text) {
  size_t pos = path_text.find_last_of("\\/");
  return std::string(pos == std::string_view::npos ? path_text : path_text.substr(pos + 1));
}

std::string DirName(std::string_view path_text) {
  size_t pos = path_text.find_last_of("\\/");
  return pos == std::string_view::npos ? std::string() : std::string(path_text.substr(0, pos));
}

}  // namespace velmora::platform
