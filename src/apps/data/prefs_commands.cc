// velmora-data prefs dict.
#include <stdexcept>

#include "apps/data/cli.h"
#include "prefs/prefs_dict.h"

namespace velmora::data {

namespace {

int ParseMergeold(const std::string& text) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) throw UsageError("--mergeold takes an integer, not " + text);
  return value;
}

}  // namespace

int RunPrefsDict(const Args& args) {
  prefs::PrefsDictArgs call;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value_of = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--deffilebase") {
      call.deffilebase = value_of();
    } else if (a == "--allowextra") {
      call.allowextra = 1;
    } else if (a == "--no-bridge") {
      call.bridgewords = 0;
    } else if (a == "--mergeold") {
      call.mergeold = ParseMergeold(value_of());
    } else if (a.starts_with("--")) {
      throw UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  ExpectArgs(positional, 2, 2);
  call.deffile = positional[0];
  call.basepath = positional[1];
  std::string why;
  call.why_nothing = &why;
  // Invalid stored values are reported on stderr, one line each, and the
  // command goes on with their defaults, as the GUI does after its message.
  std::optional<Value> settings = prefs::PrefsDict(call);
  if (!settings) throw std::runtime_error("no settings: the schema " + call.deffile +
                                          " cannot be read or decoded (" + why + ")");
  PrintJson(ValueToJson(*settings));
  return 0;
}

}  // namespace velmora::data
