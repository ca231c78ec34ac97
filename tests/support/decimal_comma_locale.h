// Runs a test's body in a C locale that writes decimals with a comma, for
// the readers and writers of numbers that must not follow it.
//
//   velmora::testing::DecimalCommaLocale locale;
//   if (!locale.found) GTEST_SKIP() << velmora::testing::kNoDecimalCommaLocale;
#pragma once

#include <clocale>
#include <string>

namespace velmora::testing {

inline constexpr const char* kNoDecimalCommaLocale =
    "no decimal-comma locale on this system (scripts/deps.sh makes de_DE.UTF-8)";

// Switches the C locale to a decimal-comma one for the life of the object;
// `found` tells whether the system has one (else the locale is unchanged).
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    saved_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252"}) {
      if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
        found = true;
        return;
      }
    }
    std::setlocale(LC_ALL, saved_.c_str());
  }
  ~DecimalCommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool found = false;

 private:
  std::string saved_;
};

}  // namespace velmora::testing
