// The stage-format string of a layout: which trace columns of the grid are
// channel columns, read from the layout's stages file in the protocol
// directory.
//
//   StageFormat("C:\\Velmora\\CLIENTS\\jdoe\\SMR\\stages.6i");   // e.g. "SSCC"
#pragma once

#include <string>
#include <string_view>

namespace velmora::tool {

// The marker that starts the stage-format string on its line.
inline constexpr std::string_view kStageFormatMarker = "fmt=S,";

// The text after the first "fmt=S," (case-sensitive, anywhere in the line)
// on the first line that holds it, with white space around it removed.
// Lines end in LF, CR LF or CR. Empty when `text` has no such line.
std::string StageFormatOf(std::string_view text);

// StageFormatOf the file at the path text `path` (read through
// platform::Fs()); empty when the file does not exist or cannot be read,
// so that every column is headed by its number. Never throws.
std::string StageFormat(const std::string& path);

}  // namespace velmora::tool
