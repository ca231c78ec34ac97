// Grouping of dotted keys (MakesXdict) and the numeric-prefix comparison
// (numsort) that the writer and the layout catalogue sort with.
#include <algorithm>
#include <string>
#include <string_view>

#include "inistore/ini.h"

namespace velmora::ini {

namespace {

// The group/member split of one dotted key (see MakesXdict).
std::pair<std::string_view, std::string_view> SplitKey(std::string_view key,
                                                       std::optional<size_t> expected_dots) {
  size_t parts = static_cast<size_t>(std::count(key.begin(), key.end(), '.')) + 1;
  if (!expected_dots || *expected_dots > parts) {
    size_t last = key.rfind('.');
    return {key.substr(0, last), key.substr(last + 1)};
  }
  // The group is the first expected_dots + 1 parts: it ends at the dot after
  // them, or at the end of the key when no part remains.
  size_t end = 0;
  for (size_t dots = 0; dots <= *expected_dots; ++dots) {
    end = key.find('.', dots == 0 ? 0 : end + 1);
    if (end == std::string_view::npos) return {key, {}};
  }
  return {key.substr(0, end), key.substr(end + 1)};
}

size_t LeadingDigits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return n;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Compares two runs of decimal digits by value, whatever their length.
int CompareDigitRuns(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return Sign(a.compare(b));
}

}  // namespace

const std::vector<std::string>* XDict::Find(std::string_view group) const {
  auto it = index_.find(group);
  return it == index_.end() ? nullptr : &groups_[it->second].second;
}

void XDict::Add(std::string_view group, std::string member) {
  auto it = index_.find(group);
  if (it == index_.end()) {
    it = index_.emplace(std::string(group), groups_.size()).first;
    groups_.emplace_back(std::string(group), std::vector<std::string>{});
  }
  groups_[it->second].second.push_back(std::move(member));
}

XDict MakesXdict(const ConfigDict& dict, std::optional<size_t> expected_dots) {
  XDict out;
  for (const auto& [key, value] : dict) {
    if (key.find('.') == std::string::npos) continue;
    auto [group, member] = SplitKey(key, expected_dots);
    out.Add(group, std::string(member));
  }
  return out;
}

int numsort(std::string_view val1, std::string_view val2) {
  size_t digits1 = LeadingDigits(val1);
  size_t digits2 = LeadingDigits(val2);
  if (digits1 > 0 && digits2 > 0)
    return CompareDigitRuns(val1.substr(0, digits1), val2.substr(0, digits2));
  if (digits1 > 0) return -1;  // a number is less than any text
  if (digits2 > 0) return 1;
  return Sign(val1.compare(val2));  // bytewise, as unsigned characters
}

}  // namespace velmora::ini
