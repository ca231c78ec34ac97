/*
 * Builds the what() texts; the members keep the raw parts, so line() returns the line as given
 * even where the message shows it through TerminalText.
 */
#include "prefs/errors.h"

#include "common/text.h"

namespace velmora::prefs {

ValueError::ValueError(const std::string& message, const std::string& detail)
    : Error(detail.empty() ? message : message + "\n" + detail),
      message_(message),
      detail_(detail) {}

ParseError::ParseError(const std::string& line, const std::string& storage_name)
    : Error("Could not parse line \"" + TerminalText(line) + "\" in " + storage_name + "."),
      line_(line),
      storage_name_(storage_name) {}

}  // namespace velmora::prefs
