#include "clients/masking.h"

#include <vector>

#include "common/text.h"

namespace velmora::clients {

namespace {

// Byte length of the character that starts at `s[i]`: a UTF-8 sequence when
// `utf8` (the text is valid UTF-8), one byte otherwise.
size_t CharLength(std::string_view s, size_t i, bool utf8) {
  if (!utf8) return 1;
  size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The first character of `word` followed by one "*" for each further one.
std::string MaskWord(std::string_view word, bool utf8) {
  if (word.empty()) return {};
  size_t first = CharLength(word, 0, utf8);
  std::string masked(word.substr(0, first));
  for (size_t i = first; i < word.size(); i += CharLength(word, i, utf8)) masked += '*';
  return masked;
}

// `s` with every run of spaces replaced by one space.
std::string CollapseSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

const Value* Setting(const Value& settings, std::string_view name) {
  const Value* v = settings.DictGet(Value::Text(std::string(name)));
  return v != nullptr ? v : settings.DictGet(Value::Bytes(std::string(name)));
}

}  // namespace

std::string SettingsMode(const Edict& edict, std::string_view name) {
  if (!edict.IsDict()) return std::string(kDefaultMode);
  const Value* settings = edict.DictGet(Value::Text("SETTINGS"));
  if (settings == nullptr || !settings->IsDict()) return std::string(kDefaultMode);
  const Value* mode = Setting(*settings, name);
  if (mode == nullptr || !mode->IsString()) return std::string(kDefaultMode);
  return std::string(mode->AsString());
}

std::string HIPAAstring(std::string_view full, std::string_view guid,
                        const std::optional<std::string>& modestring) {
  // The mode given, or HipTitle's.
  const std::string mode = modestring ? *modestring : SettingsMode(localedict(), kTitleModeSetting);
  // Its first letter picks the rule: all shown, the GUID, or masked words.
  const char rule = mode.empty() ? '\0' : mode[0];
  if (rule == 'A') return std::string(full);
  if (rule == 'G') return std::string(guid);
  // "F" keeps the first word whole.
  size_t keep = rule == 'F' ? 1 : 0;
  // Words between runs of blanks, masked by characters when the text is
  // UTF-8, by bytes otherwise.
  const bool utf8 = IsValidUtf8(full);
  std::vector<std::string> words = Split(CollapseSpaces(full), ' ');
  // The words joined again by one blank each.
  std::string shown;
  shown.reserve(full.size());
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) shown += ' ';
    shown += i < keep ? words[i] : MaskWord(words[i], utf8);
  }
  return shown;
}

std::string HIPAA(const ConfigDict& cl, const std::optional<std::string>& modestring) {
  const std::string* full = cl.Find("client.fullname");
  if (full == nullptr) return {};
  const std::string* guid = cl.Find("client.xguid");
  return HIPAAstring(*full, guid != nullptr ? std::string_view(*guid) : kUnknownGuidText,
                     modestring);
}

}  // namespace velmora::clients
