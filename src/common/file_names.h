// Whether a text is fit to be the name of one file inside a given folder on
// every host the suite runs on: nothing in it may lead out of the folder
// or make Windows take it for something other than a file there.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Whether `name` names a Windows device (CON, NUL, COM1, ...): the part
// before the first period, less trailing blanks, is one of the reserved
// names in any letter case ("con", "NUL.txt", "aux ").
bool IsWindowsDeviceName(std::string_view name);

// What makes `name` unfit to name a file in the folder `folder` (words for
// messages, "the data directory"), as the rest of a sentence "it ...": it is
// empty, made of periods only, holds a path separator or a drive colon (each
// "... and could name a file outside <folder>"), one of < > " | ? * or a
// control character, ends in a period or blank, or is a device name. Empty
// when the name is fit.
std::string FileNameProblem(std::string_view name, std::string_view folder);

}  // namespace velmora
