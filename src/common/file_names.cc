/*
 * Judges whether a text can serve as a single file name, returning the first objection found or an
 * empty string. The order of the checks decides which message a name with several defects gets.
 */
#include "common/file_names.h"

#include <algorithm>

#include "common/text.h"

namespace velmora {

bool IsWindowsDeviceName(std::string_view name) {
  // With no period, find gives npos and substr keeps the whole name.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (AsciiIEquals(base, device)) return true;
  // "com1.log" matches through its base "com1"; "COM10" has five characters and does not.
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9')
    return AsciiIEquals(base.substr(0, 3), "COM") || AsciiIEquals(base.substr(0, 3), "LPT");
  return false;
}

std::string FileNameProblem(std::string_view name, std::string_view folder) {
  const std::string outside = " and could name a file outside " + std::string(folder);
  // Comes first because name.back() below needs at least one character.
  if (name.empty()) return "is empty";
  if (name.find_first_not_of('.') == std::string_view::npos) return "is made of periods only" + outside;
  if (name.find_first_of("\\/") != std::string_view::npos) return "holds a path separator" + outside;
  if (name.find(':') != std::string_view::npos) return "holds a drive colon" + outside;
  if (name.find_first_of("<>\"|?*") != std::string_view::npos)
    return "holds one of < > \" | ? *, which no Windows file name holds";
  // The cast keeps bytes from 0x80 up from counting as negative where char is signed.
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return "holds a control character, which no Windows file name holds";
  if (name.back() == '.' || name.back() == ' ')
    return "ends in a period or blank, which Windows drops, so it would name another file or folder";
  if (IsWindowsDeviceName(name)) return "is a Windows device name (CON, NUL, COM1, ...), not a file or folder";
  return "";
}

}  // namespace velmora
