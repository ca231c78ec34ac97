// The table of every fuzz target; their bodies are in the <module>_targets.cc
// files beside this one.
#include "entries.h"

namespace velmora::fuzz {

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"ini_read", IniRead},       {"ini_merge", IniMerge},          {"pickle_read", PickleRead},
      {"client_index", ClientIndexRoundTrip}, {"prefs_file", PrefsFile}, {"font_literal", FontLiteral},
      {"base64", Base64},          {"host_path", HostPathText},      {"guid", Guid},
      {"date_check", DateCheck},   {"code_name", CodeName},          {"layout_lists", LayoutLists},
      {"registry_keys", RegistryKeys}, {"prefs_save", PrefsSave},       {"font_button", FontButton},
  };
  return targets;
}

std::optional<Target> FindTarget(std::string_view name) {
  for (const Target& t : Targets())
    if (name == t.name) return t;
  return std::nullopt;
}

}  // namespace velmora::fuzz
