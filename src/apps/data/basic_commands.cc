// velmora-data number, guid new.
#include <iostream>

#include "apps/data/cli.h"
#include "common/number_text.h"
#include "platform/system.h"

namespace velmora::data {

// Prints the number back in the form DecimalText gives it. Text that does not parse is a failure
// (exit 1), not a usage error (exit 2).
int RunNumber(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::optional<double> d = ParseDecimal(args[0]);
  if (!d) throw std::runtime_error("not a decimal number: " + args[0]);
  std::cout << DecimalText(*d) << "\n";
  return 0;
}

int RunGuidNew(const Args& args) {
  ExpectArgs(args, 0, 0);
  std::cout << platform::NewGuid() << "\n";
  return 0;
}

}  // namespace velmora::data
