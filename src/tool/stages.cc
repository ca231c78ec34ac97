/*
 * Finds a layout's stage-format string: StageFormat reads the stages file, StageFormatOf scans its
 * text line by line, and both answer with an empty string when there is nothing to use.
 */
#include "tool/stages.h"

#include "common/text.h"
#include "platform/file_system.h"

namespace velmora::tool {

std::string StageFormatOf(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    size_t marker = line.find(kStageFormatMarker);
    if (marker != std::string_view::npos)
      return std::string(Trim(line.substr(marker + kStageFormatMarker.size())));
    // In CR LF the line ends at the CR, so the LF yields an empty line, which cannot hold the
    // marker.
    start = end + 1;
  }
  return "";
}

std::string StageFormat(const std::string& path) {
  platform::FileSystem& fs = platform::Fs();
  if (!fs.Exists(path) || fs.IsDirectory(path)) return "";
  try {
    return StageFormatOf(fs.ReadFile(path));
  } catch (const std::exception&) {
    return "";  // an unreadable stages file heads every column by its number
  }
}

}  // namespace velmora::tool
