// One libFuzzer executable per target of entries.h: this file is compiled
// once per target with VELMORA_FUZZ_TARGET set to the target's name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const velmora::fuzz::Target target = [] {
    auto found = velmora::fuzz::FindTarget(VELMORA_FUZZ_TARGET);
    if (!found) {
      std::fprintf(stderr, "no fuzz target named %s\n", VELMORA_FUZZ_TARGET);
      std::abort();
    }
    return *found;
  }();
  try {
    target.run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const velmora::fuzz::InvariantError& e) {
    std::fprintf(stderr, "%s: broken property: %s\n", target.name, e.what());
    std::abort();
  }
  return 0;
}
