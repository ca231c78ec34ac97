/*
 * Turns four '|'-separated texts of a dictionary into one column per trace and back, and supplies
 * the column headings and the scale rule. The threshold list sets the number of columns n; the
 * other three need at least n items, and items past n are dropped, so a read followed by a store
 * shortens a longer list. Reading ends in ListError at the first problem found and changes nothing
 * in the dictionary.
 */
#include "tool/setting_lists.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "common/text.h"
#include "inistore/ini.h"

namespace velmora::tool {
namespace {

// "item 3 ("7.5")": how messages point at one item; long items are cut.
std::string ItemPlace(size_t index, std::string_view item) {
  constexpr size_t kShown = 40;
  std::string shown(item.substr(0, kShown));
  if (item.size() > kShown) shown += "...";
  return "item " + std::to_string(index + 1) + " (\"" + DisplayText(shown) + "\")";
}

std::vector<std::string> ListItems(const ConfigDict& ls, std::string_view key,
                                   const std::string& file) {
  const std::string* value = ls.Find(key);
  if (value == nullptr) throw ListError(file, std::string(key), "the list is missing");
  return Split(*value, '|');
}

// DecimalItems and ScaleItems index the first n items without a check of their own, so this has to
// run before them. With n = 3, a list of two items throws, while a list of five passes and its
// last two are ignored.
void CheckLength(const std::vector<std::string>& items, size_t n, std::string_view key,
                 const std::string& file) {
  if (items.size() >= n) return;
  throw ListError(file, std::string(key),
                  "the list has " + std::to_string(items.size()) + " items; " +
                      std::string(kThresholdKey) + " has " + std::to_string(n));
}

std::vector<double> DecimalItems(const std::vector<std::string>& items, size_t n,
                                 std::string_view key, const std::string& file) {
  std::vector<double> values;
  values.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::optional<double> value = ParseDecimal(Trim(items[i]));
    // A text that parses to infinity or NaN is refused like one that does not parse, so the lists
    // read here hold finite numbers only.
    if (!value || !std::isfinite(*value))
      throw ListError(file, std::string(key), ItemPlace(i, items[i]) + " is not a decimal number");
    values.push_back(*value);
  }
  return values;
}

std::vector<std::string> ScaleItems(const std::vector<std::string>& items, size_t n,
                                    const std::string& file) {
  std::vector<std::string> values;
  values.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The value stays text and is not compared with the allowed scales here; only valscale does
    // that, so another whole number still loads.
    std::optional<std::string> value = WholeNumberText(items[i]);
    if (!value)
      throw ListError(file, std::string(kScaleKey), ItemPlace(i, items[i]) + " is not a whole number");
    values.push_back(std::move(*value));
  }
  return values;
}

std::string JoinDecimals(const std::vector<double>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += '|';
    out += DecimalText(values[i]);
  }
  return out;
}

std::string JoinTexts(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    // The bar goes before each item but the first: "10" and "20" give "10|20", one item gives no
    // bar, and no items give an empty text.
    if (i > 0) out += '|';
    out += values[i];
  }
  return out;
}

}  // namespace

// The base class is initialised before the members, so the message is built from file and key
// before they are moved from.
ListError::ListError(std::string file, std::string key, const std::string& problem)
    : std::runtime_error((file.empty() ? std::string("(no file name)") : DisplayText(file)) +
                         ": " + key + ": " + problem),
      file_(std::move(file)),
      key_(std::move(key)) {}

SettingLists ReadSettingLists(const ConfigDict& ls) {
  std::string file = ls.Get(ini::kFilenameKey).value_or("");
  std::vector<std::string> threshold = ListItems(ls, kThresholdKey, file);
  std::vector<std::string> scale = ListItems(ls, kScaleKey, file);
  std::vector<std::string> low = ListItems(ls, kLowKey, file);
  std::vector<std::string> high = ListItems(ls, kHighKey, file);
  size_t n = threshold.size();
  if (n > kMaxTraces)
    throw ListError(file, std::string(kThresholdKey),
                    "the list has " + std::to_string(n) + " items; the grid shows at most " +
                        std::to_string(kMaxTraces) + " traces");
  CheckLength(scale, n, kScaleKey, file);
  CheckLength(low, n, kLowKey, file);
  CheckLength(high, n, kHighKey, file);

  SettingLists lists;
  lists.threshold = DecimalItems(threshold, n, kThresholdKey, file);
  lists.scale = ScaleItems(scale, n, file);
  lists.low = DecimalItems(low, n, kLowKey, file);
  lists.high = DecimalItems(high, n, kHighKey, file);
  return lists;
}

// All four texts are made before the first Set, so an exception while joining leaves the
// dictionary as it was. The lengths of the lists are not compared.
void StoreSettingLists(ConfigDict& ls, const SettingLists& lists) {
  std::string threshold = JoinDecimals(lists.threshold);
  std::string scale = JoinTexts(lists.scale);
  std::string low = JoinDecimals(lists.low);
  std::string high = JoinDecimals(lists.high);
  ls.Set(std::string(kThresholdKey), std::move(threshold));
  ls.Set(std::string(kScaleKey), std::move(scale));
  ls.Set(std::string(kLowKey), std::move(low));
  ls.Set(std::string(kHighKey), std::move(high));
}

std::vector<std::string> ColumnHeadings(std::string_view fmt, size_t n) {
  std::vector<std::string> headings;
  headings.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The letter goes by column position, not by a count of the C's: "CXC" gives the first letter,
    // "2", then the third letter. Columns past the end of fmt or of the letters get their number.
    bool channel = i < fmt.size() && fmt[i] == 'C' && i < kChannelLetters.size();
    headings.push_back(channel ? std::string(1, kChannelLetters[i]) : std::to_string(i + 1));
  }
  return headings;
}

// There is no partial result: a text without a whole number form is an error, just like a whole
// number outside the allowed ones.
Validity valscale(std::string_view nval) {
  std::optional<std::string> whole = WholeNumberText(nval);
  if (!whole) return Validity::kError;
  for (int allowed : kAllowedScales)
    if (*whole == std::to_string(allowed)) return Validity::kValid;
  return Validity::kError;
}

}  // namespace velmora::tool
