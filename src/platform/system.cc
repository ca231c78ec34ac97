/*
 * Holds the services whose logic is the same on every host: GUIDs, time as text, and font
 * substitution. The GUID and the current time come from Fs(), and the split into calendar fields
 * from internal::LocalTime, which each platform supplies. The font table needs none of these.
 */
#include "platform/system.h"

#include <cstdio>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/internal/host.h"

namespace velmora::platform {

std::string NewGuid() { return Fs().NewGuid(); }

std::string LocalTimeText(std::time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The fields index the English tables above instead of going through strftime, whose names
  // follow the locale. tm_wday counts from Sunday as 0 and tm_mon from January as 0; the
  // remainders keep both indexes inside their tables.
  const std::tm tm = internal::LocalTime(when);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[tm.tm_wday % 7],
                kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  return buf;
}

std::string LocalTimeText() { return LocalTimeText(Fs().Now()); }

std::string HostFontFamily(std::string_view windows_family) {
  struct Entry {
    const char* windows;
    const char* host;
  };
  // Tk's own substitution would turn Lucida Console into a proportional font,
  // which breaks the columns of fixed-font lists.
  static constexpr Entry kTable[] = {
      {"lucida console", "DejaVu Sans Mono"}, {"courier new", "DejaVu Sans Mono"},
      {"courier", "DejaVu Sans Mono"},        {"fixedsys", "DejaVu Sans Mono"},
      {"consolas", "DejaVu Sans Mono"},       {"helvetica", "DejaVu Sans"},
      {"arial", "DejaVu Sans"},               {"ms sans serif", "DejaVu Sans"},
      {"tahoma", "DejaVu Sans"},              {"times new roman", "DejaVu Serif"},
      {"times", "DejaVu Serif"},
  };
  // Whole names are compared, not prefixes, so "courier" and "courier new" each need a row and the
  // order of rows does not matter.
  for (const Entry& e : kTable)
    if (AsciiIEquals(windows_family, e.windows)) return e.host;
  return std::string(windows_family);
}

}  // namespace velmora::platform
