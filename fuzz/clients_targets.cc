// The client registry's fuzz targets: the client index, compressed GUIDs,
// the date-of-birth check, code names and the layout catalogue.
#include "entries.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clients/client_index.h"
#include "clients/creation.h"
#include "clients/error.h"
#include "clients/guid.h"
#include "clients/layouts.h"
#include "common/config_dict.h"
#include "common/text.h"
#include "common/validators.h"
#include "common/value.h"
#include "pickle/pickle.h"
#include "support.h"

namespace velmora::fuzz {

// ---- Client index -------------------------------------------------------------------

namespace {

// Builds an index that need not be a decodable file, so the encoder also meets keys and texts
// taken straight from the input. Each line gives one entry: the key, the record's three texts,
// then the class codes separated by commas.
clients::ClientIndex IndexFromLines(std::string_view input) {
  clients::ClientIndex index;
  for (const std::string& line : Split(input, '\n')) {
    std::vector<std::string> fields = Split(line, '\t');
    // Padding to five fields lets a short line be read by position: "k", a tab and "x" gives key
    // "k", first text "x" and empty texts for the rest. Fields after the fifth are ignored.
    fields.resize(std::max<size_t>(fields.size(), 5));
    clients::ClientRecord record{fields[1], fields[2], fields[3], {}};
    // An empty fifth field leaves the list empty, whatever Split makes of an empty text.
    if (!fields[4].empty()) record.plist = Split(fields[4], ',');
    index.Set(fields[0], std::move(record));
  }
  return index;
}

}  // namespace

// Takes the same input twice: first as the bytes of an index file, which may be refused, then as
// text lines, from which an index can always be built. A refusal in the first half therefore does
// not end the run.
void ClientIndexRoundTrip(std::string_view input) {
  // As an index file.
  try {
    // Arbitrary bytes may be refused with DecodeError, which is a proper outcome here and is
    // swallowed below.
    clients::ClientIndex read = clients::DecodeClientIndex(std::string(input));
    // The written bytes are compared with a second writing, not with the input, as the input may
    // spell the same index in another way.
    std::string written = clients::EncodeClientIndex(read);
    if (!(clients::DecodeClientIndex(written) == read)) Broken("a read index does not read back after writing");
    if (clients::EncodeClientIndex(clients::DecodeClientIndex(written)) != written)
      Broken("writing a written index again gives other bytes");
  } catch (const pickle::DecodeError&) {
  }
  // As the lines of an index built in memory.
  const clients::ClientIndex built = IndexFromLines(input);
  // From here on the bytes are the encoder's own, so a DecodeError is no longer a proper refusal
  // but a broken property.
  const std::string bytes = clients::EncodeClientIndex(built);
  clients::ClientIndex read;
  try {
    read = clients::DecodeClientIndex(bytes);
  } catch (const pickle::DecodeError& e) {
    Broken(std::string("a written index does not decode: ") + e.what());
  }
  if (!(read == built)) Broken("a written index reads back as another index");
  // The same bytes go through the general pickle reader and IndexFromValue as well, so that the
  // two ways of reading an index are held to the same result.
  clients::ClientIndex general;
  try {
    // Any standard exception counts as a refusal here, since either the pickle reader or the
    // conversion of its value may throw.
    general = clients::IndexFromValue(pickle::Decode(bytes));
  } catch (const std::exception& e) {
    Broken(std::string("the general reader refuses a written index: ") + e.what());
  }
  if (!(general == built)) Broken("the general reader reads a written index as another index");
  if (clients::EncodeClientIndex(read) != bytes) Broken("writing a read index gives other bytes");
}

// ---- Compressed GUIDs ------------------------------------------------------------------

namespace {

// The checks of one xconvert result.
void CheckCompressed(std::string_view input, const std::string& compressed) {
  // The length comes first: compressed.back() below needs a text that is not empty.
  if (compressed.size() != 26) Broken("xconvert gives " + std::to_string(compressed.size()) + " symbols");
  for (char c : compressed)
    if (clients::conversion.find(c) == std::string_view::npos) Broken("xconvert gives a symbol outside the alphabet");
  // A text of exactly 32 hexadecimal digits is a GUID: they compress to
  // symbols that expand back to them. Other texts (23 to 31 digits, or 33 to
  // 40 of which the eight padding zeros leave some in use) need not expand.
  std::string digits;
  // Everything but hexadecimal digits is dropped, so braces and hyphens do not matter. The digits
  // are put in upper case because the expanded form is compared with them letter by letter.
  for (char c : input)
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (digits.size() != 32) return;
  // 32 hexadecimal digits are 128 bits, while 26 symbols of 5 bits hold 130. The two bits left
  // over are the low ones of the last symbol, so its place in the alphabet is a multiple of 4,
  // which leaves eight possible symbols.
  if (std::string_view("048CGLQU").find(compressed.back()) == std::string_view::npos)
    Broken("xconvert's last symbol does not carry two zero bits: " + compressed);
  std::string expanded;
  try {
    expanded = clients::convertx(compressed);
  } catch (const clients::Error& e) {
    Broken(std::string("convertx refuses what xconvert gives: ") + e.what());
  }
  // The digits are regrouped as 8-4-4-4-12, the groups starting at digits 0, 8, 12, 16 and 20.
  const std::string form = "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" +
                           digits.substr(12, 4) + "-" + digits.substr(16, 4) + "-" +
                           digits.substr(20, 12) + "}";
  if (expanded != form) Broken("the GUID " + form + " expands as " + expanded);
  if (clients::xconvert(expanded) != compressed) Broken("a GUID does not compress back: " + expanded);
}

}  // namespace

// Reads the input in both directions: as a GUID to compress, then as a compressed text to expand.
// Each direction is checked by running the other one on its result.
void Guid(std::string_view input) {
  if (std::optional<std::string> compressed = clients::xconvert(input)) CheckCompressed(input, *compressed);
  // This is worked out apart from convertx, to say beforehand whether it must accept the input: a
  // refusal is right only when this is false, and an acceptance only when it is true.
  const bool symbols = input.size() == 26 && std::all_of(input.begin(), input.end(), [](char c) {
    return clients::conversion.find(c) != std::string_view::npos;
  });
  std::string expanded;
  try {
    expanded = clients::convertx(input);
  } catch (const clients::Error& e) {
    if (symbols) Broken("convertx refuses " + Show(input) + ": " + e.what());
    return;
  }
  if (!symbols) Broken("convertx accepts " + Show(input) + ", which is no text of 26 alphabet symbols");
  std::string cleared(input);
  // Clearing the two low bits of the last symbol's place moves it down to a multiple of 4: place 7
  // becomes 4, place 31 becomes 28. The look-up finds the symbol because the check above has let
  // only alphabet symbols through.
  cleared.back() = clients::conversion[clients::conversion.find(cleared.back()) & ~size_t{3}];
  if (clients::xconvert(expanded) != cleared)
    Broken("convertx expands " + Show(input) + " to " + expanded + ", which does not compress back to " + cleared);
}

// ---- Dates of birth ---------------------------------------------------------------------

namespace {

// The three parts of `text` at "/", when it has exactly three.
std::optional<std::vector<std::string>> ThreeParts(std::string_view text) {
  std::vector<std::string> parts = Split(text, '/');
  if (parts.size() != 3) return std::nullopt;
  return parts;
}

// An empty text is refused explicitly, as std::all_of is true of an empty range; a date with
// nothing between two slashes thus fails.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void DateCheck(std::string_view input) {
  const Validity validity = ValidateDate(input);
  if (validity != Validity::kValid) {
    // An empty input counts as digits and slashes only, so it must be partial. A blank is neither,
    // so a text with one that is not a valid date must be an error.
    const bool digits_and_slashes =
        std::all_of(input.begin(), input.end(), [](char c) { return (c >= '0' && c <= '9') || c == '/'; });
    if (validity != (digits_and_slashes ? Validity::kPartial : Validity::kError))
      Broken("the date check calls " + Show(input) + (digits_and_slashes ? " an error" : " partial"));
    return;
  }
  // The raw input was checked above; the parts are taken from the trimmed text, since AllDigits
  // would refuse a blank.
  const std::string_view date = Trim(input);
  const std::optional<std::vector<std::string>> parts = ThreeParts(date);
  if (!parts || !std::all_of(parts->begin(), parts->end(), [](const std::string& p) { return AllDigits(p); }))
    Broken("the date check accepts " + Show(input) + ", which is not three runs of digits");
  const std::string& month = (*parts)[0];
  const std::string& day = (*parts)[1];
  const std::string& year = (*parts)[2];
  // The same date in the other two orders is as valid.
  if (ValidateDate(day + "/" + month + "/" + year, DateOrder::kDayMonthYear) != Validity::kValid ||
      ValidateDate(year + "/" + month + "/" + day, DateOrder::kYearMonthDay) != Validity::kValid)
    Broken("the date " + Show(date) + " is valid month first but not in another order");
  if (ValidateDate(month + "-" + day + "-" + year, DateOrder::kMonthDayYear, '-') != Validity::kValid)
    Broken("the date " + Show(date) + " is valid with \"/\" but not with \"-\"");
  // The month and day read back for display.
  const int m = std::stoi(month.substr(month.size() > 4 ? month.size() - 4 : 0));
  // Only the last four digits go to std::stoi, here and for the month, because a long run of
  // digits would make it throw out_of_range.
  const int d = std::stoi(day.substr(day.size() > 4 ? day.size() - 4 : 0));
  // Catches what the cut to four digits hides: "10001" reads as 1, but its first nonzero digit is
  // at 0 and 0 + 2 < 5. "0012" passes, as 2 + 2 is not below 4. For zeros alone npos + 2 wraps to
  // 1, which refuses "00"; a single "0" is refused by the range test.
  if (month.find_first_not_of('0') + 2 < month.size() || day.find_first_not_of('0') + 2 < day.size() || m < 1 ||
      m > 12 || d < 1 || d > 31)
    Broken("the date check accepts the month or day of " + Show(date));
  const std::string shown = clients::birthday(std::string(date));
  // The month indexes the table directly, without taking off one, so the range test above must
  // come first. std::to_string drops leading zeros: a day "07" shows as "7".
  const std::string expected = std::string(clients::months[m]) + " " + std::to_string(d);
  if (shown != expected) Broken("a valid date " + Show(date) + " shows as " + Show(shown) + ", not " + expected);
}

// ---- Code names ---------------------------------------------------------------------------

void CodeName(std::string_view input) {
  // Without a newline the whole input is the typed text and there are no client lines.
  const size_t newline = input.find('\n');
  const std::string_view text = input.substr(0, newline);
  const std::vector<std::string> lines =
      newline == std::string_view::npos ? std::vector<std::string>{} : Split(input.substr(newline + 1), '\n');

  // Existing names: the first 32 characters of each line, trimmed and lower-cased.
  std::vector<std::string> existing = clients::ExistingCodeNames(lines);
  // One name comes back for each line, so repeated names and empty ones are kept.
  if (existing.size() != lines.size()) Broken("ExistingCodeNames gives another count of names than lines");
  for (const std::string& name : existing)
    if (AsciiLower(name) != name || Trim(name) != name || name.size() > 32)
      Broken("an existing code name is not trimmed and lower-cased: " + Show(name));
  // The keystroke check scrolls to a position in this list, and the order makes "the first name
  // not below the text" meaningful.
  std::sort(existing.begin(), existing.end());

  const std::optional<std::string> problem = clients::CodeNameProblem(text);
  // Digits, "_" and "-" count too, after a leading letter. The comparison goes one way only: a
  // text that passes this test may still be given a problem.
  const bool letters_only =
      !text.empty() && text.size() <= clients::kMaxCodeNameLength && std::isalpha(static_cast<unsigned char>(text[0])) &&
      static_cast<unsigned char>(text[0]) < 0x80 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
      });
  if (!problem && !letters_only) Broken("CodeNameProblem finds nothing wrong with " + Show(text));

  const clients::CodeNameState state = clients::CheckTypedCodeName(text, existing);
  // Existing names are in lower case, so the typed text must be too before it is looked up.
  const std::string lower = AsciiLower(text);
  const bool taken = std::find(existing.begin(), existing.end(), lower) != existing.end();
  if (problem) {
    if (state.valid || state.scroll_to) Broken("the keystroke check passes or scrolls for " + Show(text));
  } else if (existing.empty()) {
    if (!state.valid || state.scroll_to) Broken("the keystroke check fails or scrolls over no names");
  } else {
    // The position must be inside the list even when the text sorts after every name.
    if (!state.scroll_to || *state.scroll_to >= existing.size())
      Broken("the keystroke check scrolls outside the list for " + Show(text));
    const size_t at = *state.scroll_to;
    // Names are compared by as many characters as were typed. With "alpha", "bravo" and "delta",
    // typing "br" may not scroll to 2, because "bravo" at 1 already begins with "br".
    for (size_t j = 0; j < at; ++j)
      if (std::string_view(existing[j]).substr(0, lower.size()) >= lower)
        Broken("the keystroke check scrolls past " + Show(existing[j]) + " for " + Show(text));
    // Only a whole name makes a text taken: "br" stays valid beside "bravo".
    if (taken == state.valid) Broken("the keystroke check and the existing names disagree on " + Show(text));
  }

  // The OK check: the trimmed text, when it is a code name not taken.
  const std::optional<std::string> accepted = clients::AcceptCodeName(text, existing);
  const std::optional<std::string> refusal = clients::CodeNameRefusal(text, existing);
  // Exactly one of the two must hold a value: the accepted name or the reason for refusing it.
  if (accepted.has_value() == refusal.has_value()) Broken("AcceptCodeName and CodeNameRefusal disagree on " + Show(text));
  if (accepted) {
    if (*accepted != Trim(text) || clients::CodeNameProblem(*accepted) ||
        std::find(existing.begin(), existing.end(), AsciiLower(*accepted)) != existing.end())
      Broken("the OK check accepts " + Show(text) + " as " + Show(*accepted));
  }
  // A text without blanks around it passes both checks or neither.
  if (Trim(text) == text && state.valid != accepted.has_value())
    Broken("the keystroke check and the OK check disagree on " + Show(text));
}

// ---- Layout lists -------------------------------------------------------------------------

void LayoutLists(std::string_view input) {
  ConfigDict ldict;
  for (const std::string& line : Split(input, '\n')) {
    // The first tab ends the code; later tabs stay in the description. A line without a tab is a
    // code with an empty description.
    const size_t tab = line.find('\t');
    ldict.Set(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
  }
  const std::optional<clients::LayoutLists> built = clients::BuildLayoutLists(ldict);
  if (!built) Broken("BuildLayoutLists gives nothing for a dictionary of " + std::to_string(ldict.size()) + " codes");
  // Counts are held against the dictionary and not the input's lines, as lines may repeat a code.
  const size_t n = ldict.size();
  if (built->layout_list.size() != n || built->stagefile_list.size() != n)
    Broken("the catalogue has another count of entries than the dictionary's codes");
  // Every code once, each entry beside its stage file; the preferred codes first.
  std::multiset<std::string> codes, entry_codes;
  for (const auto& [code, description] : ldict) codes.insert(code);
  // Each preferred code must stand at the index equal to the number of them met before it. With
  // preferred codes at 0, 1 and 3, the third is met at 3 while the count is 2, which is reported.
  // Their order among themselves is not checked.
  size_t preferred_seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& stage = built->stagefile_list[i];
    if (!stage.starts_with(clients::kStageFilePrefix)) Broken("a stage file without its prefix: " + Show(stage));
    const std::string code = stage.substr(clients::kStageFilePrefix.size());
    entry_codes.insert(code);
    // The blank after the code keeps "ab" from matching the entry of "abc".
    if (!built->layout_list[i].starts_with(code + " "))
      Broken("the entry " + Show(built->layout_list[i]) + " stands beside the stage file of " + Show(code));
    const auto* preferred = std::find(std::begin(clients::kPreferredLayoutCodes),
                                      std::end(clients::kPreferredLayoutCodes), code);
    if (preferred != std::end(clients::kPreferredLayoutCodes)) {
      if (i != preferred_seen) Broken("the preferred code " + code + " is not among the first entries");
      ++preferred_seen;
    }
  }
  if (codes != entry_codes) Broken("the catalogue's codes are not the dictionary's");

  // The module's catalogue and its look-ups.
  clients::MakeLayoutLists(&ldict);
  // MakeLayoutLists stores the catalogue in the module, and GetLayoutCode and GetLayoutTitle below
  // are called without one, so it has to be in place before them.
  if (!(clients::CurrentLayoutLists() == *built)) Broken("MakeLayoutLists keeps another catalogue than it builds");
  const std::vector<std::string> all = clients::GetLayoutCode();
  if (all.size() != n) Broken("GetLayoutCode() gives another count of codes than entries");
  for (size_t i = 0; i < n; ++i)
    if (clients::GetLayoutCode(static_cast<std::int64_t>(i)) != all[i]) Broken("GetLayoutCode(i) is not entry i's code");
  // With three entries, -1 must give entry 2 and 3 must give entry 0.
  if (clients::GetLayoutCode(-1) != all.back() || clients::GetLayoutCode(static_cast<std::int64_t>(n)) != all.front())
    Broken("GetLayoutCode counts from the end or past it wrongly");
  // An entry's code is its first word: a code of one word is found again
  // by the look-ups and stands behind its button.
  const std::vector<clients::LayoutButton> buttons = clients::LayoutButtonTexts(*built);
  if (buttons.size() != n) Broken("LayoutButtonTexts gives another count of buttons than entries");
  for (size_t i = 0; i < n; ++i) {
    const std::string code = built->stagefile_list[i].substr(clients::kStageFilePrefix.size());
    // Splitting has already taken newlines and tabs out of a code, but blanks, carriage returns
    // and the like can remain, and an empty code has no first word.
    const bool one_word = !code.empty() && std::none_of(code.begin(), code.end(), [](char c) {
      return std::isspace(static_cast<unsigned char>(c));
    });
    if (!one_word) continue;
    if (all[i] != code) Broken("GetLayoutCode gives " + Show(all[i]) + " for " + Show(code));
    if (!clients::GetLayoutTitle(code, true).starts_with("(" + code + ")"))
      Broken("the whole title of " + Show(code) + " does not start with it");
    if (buttons[i].code != code) Broken("the button of " + Show(code) + " stands for " + Show(buttons[i].code));
  }
  // The input may itself define this code, in which case it rightly has a title.
  if (codes.count("none of these") == 0 && clients::GetLayoutTitle("none of these") != clients::kUnknownLayoutTitle)
    Broken("an unknown code has a title");
  // Targets run many inputs in one process, so the default catalogue is put back for whatever runs
  // next.
  clients::ResetLayoutLists();
  if (!(clients::CurrentLayoutLists() == clients::DefaultLayoutLists())) Broken("ResetLayoutLists keeps another catalogue");
}

}  // namespace velmora::fuzz
