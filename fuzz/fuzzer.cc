// The one libFuzzer executable: the target is named on its command line as
// --target=NAME (see entries.h for the targets; libFuzzer leaves flags that
// begin with "--" to the program); --list-targets prints their names, one a
// line, which is how scripts/fuzz.sh learns them.
//
//   velmora-fuzz --target=ini_read -max_total_time=60 CORPUS_DIR
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "entries.h"

namespace {

const velmora::fuzz::Target* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* name = nullptr;
  for (int i = 1; i < *argc; ++i) {
    std::string_view arg = (*argv)[i];
    if (arg == "--list-targets") {
      for (const velmora::fuzz::Target& t : velmora::fuzz::Targets()) std::printf("%s\n", t.name);
      std::exit(0);
    }
    if (arg.starts_with("--target=")) name = (*argv)[i] + std::strlen("--target=");
  }
  static std::optional<velmora::fuzz::Target> target;
  if (name != nullptr) target = velmora::fuzz::FindTarget(name);
  if (!target) {
    std::fprintf(stderr, "velmora-fuzz: name a target with --target=NAME (--list-targets lists them)%s%s\n",
                 name ? "; no target named " : "", name ? name : "");
    std::exit(2);
  }
  chosen = &*target;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    chosen->run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const velmora::fuzz::InvariantError& e) {
    std::fprintf(stderr, "%s: broken property: %s\n", chosen->name, e.what());
    std::abort();
  }
  return 0;
}
