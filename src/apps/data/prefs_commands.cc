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

int RunPrefsDict(const CommandLine& line) {
  prefs::PrefsDictArgs call;
  for (const auto& [name, value] : line.options) {
    if (name == "--deffilebase") call.deffilebase = value;
    else if (name == "--allowextra") call.allowextra = 1;
    else if (name == "--no-bridge") call.bridgewords = 0;
    else if (name == "--mergeold") call.mergeold = ParseMergeold(value);
  }
  ExpectArgs(line.words, 2, 2);
  call.deffile = line.words[0];
  call.basepath = line.words[1];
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
