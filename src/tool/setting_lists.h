// The four setting lists of a lastset file as the grid editor sees them:
// reading them out of the last-settings dictionary, the rules of the scale
// cells, the column headings, and writing the edited lists back in the
// number text form. No windows here; the grid itself is gui/grid_editor.h.
//
//   SettingLists lists = ReadSettingLists(ls);            // throws tool::ListError
//   ColumnHeadings("SSCC", 4);                             // {"1", "2", "C", "D"}
//   valscale("150") == Validity::kValid;  valscale("30") == Validity::kError;
//   StoreSettingLists(ls, lists);                          // "7.5|10.0" ...
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_dict.h"
#include "common/number_text.h"
#include "common/validators.h"

namespace velmora::tool {

// The lists the grid edits, in row order, with their row labels.
inline constexpr std::string_view kThresholdKey = "settings.threshold";
inline constexpr std::string_view kScaleKey = "settings.scale";
inline constexpr std::string_view kLowKey = "settings.lowfreq";
inline constexpr std::string_view kHighKey = "settings.highfreq";

enum class CellKind { kDecimal, kScale };

struct RowSpec {
  std::string_view key;
  std::string_view label;
  CellKind kind;
};
inline constexpr std::array<RowSpec, 4> kRows = {{
    {kThresholdKey, "Threshold", CellKind::kDecimal},
    {kScaleKey, "Scale", CellKind::kScale},
    {kLowKey, "Low fr", CellKind::kDecimal},
    {kHighKey, "hi fr", CellKind::kDecimal},
}};

// The display scales a trace can have; nothing between them.
inline constexpr std::array<int, 10> kAllowedScales = {1, 2, 5, 10, 20, 50, 75, 100, 150, 200};

// The most traces the grid shows. Layouts have a few dozen at most; a list
// far longer is a damaged file, and a grid of millions of cells would not
// come up in useful time.
inline constexpr size_t kMaxTraces = 1000;

// Channel letters of the headings, by column position.
inline constexpr std::string_view kChannelLetters = "ABCD";

// A lastset file whose lists cannot be shown in the grid. what() names the
// file (the dictionary's "__filename") and the list, e.g.
//   C:\...\lastset.6i: settings.scale has 3 items; settings.threshold has 4
class ListError : public std::runtime_error {
 public:
  ListError(std::string file, std::string key, const std::string& problem);
  const std::string& file() const { return file_; }
  // The dictionary key of the list at fault.
  const std::string& key() const { return key_; }

 private:
  std::string file_;
  std::string key_;
};

// The grid's values, one entry per column in each row. Scale values are kept
// as the normal text of a whole number (any size, never cut).
struct SettingLists {
  std::vector<double> threshold;
  std::vector<std::string> scale;
  std::vector<double> low;
  std::vector<double> high;
  size_t columns() const { return threshold.size(); }
};

// The first n items of each list, n being the number of threshold items:
// decimal items read as complete decimal numbers (white space around them
// allowed), scale items as whole numbers. Items beyond n in the other lists
// are not read. Throws ListError when a list is missing, shorter than the
// threshold list, or holds an item that is not a number of its kind (an
// empty threshold list included) or a decimal beyond the range of a double,
// and when the threshold list has more than kMaxTraces items.
SettingLists ReadSettingLists(const ConfigDict& ls);

// Replaces the four lists in `ls` by their number text forms joined with
// "|" (no spaces); every list has exactly columns() items. All four keys are
// set together; nothing else in `ls` changes. Never fails.
void StoreSettingLists(ConfigDict& ls, const SettingLists& lists);

// The heading of each of `n` columns: the column number, or the letter at
// that position of "ABCD" where `fmt` has "C" at that position. Characters
// of `fmt` beyond n are not looked at; a "C" beyond the fourth column keeps
// the number (there are four channel letters).
std::vector<std::string> ColumnHeadings(std::string_view fmt, size_t n);

// The scale cells' rule for the whole text of a cell: valid when it is a
// whole number (as WholeNumberText reads it) whose value is one of
// kAllowedScales, an error otherwise. Never partial, so a scale cell can
// neither be emptied nor pass through a value that is not allowed.
Validity valscale(std::string_view nval);

}  // namespace velmora::tool
