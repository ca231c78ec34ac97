// velmora-data guid compress, guid expand, clients scan, clients index.
#include <iostream>

#include "cli/cli.h"
#include "clients/guid.h"

namespace velmora::cli {

int RunGuidCompress(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::optional<std::string> compressed = clients::xconvert(args[0]);
  if (!compressed)
    throw std::runtime_error("cannot compress \"" + args[0] +
                             "\": it holds 22 hexadecimal digits or fewer");
  std::cout << *compressed << "\n";
  return 0;
}

int RunGuidExpand(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::cout << clients::convertx(args[0]) << "\n";
  return 0;
}

}  // namespace velmora::cli
