// Off Windows there is no system registry (registry.h).
#include "platform/registry.h"

namespace velmora::platform {

RegistryApi* SystemRegistry() { return nullptr; }

}  // namespace velmora::platform
