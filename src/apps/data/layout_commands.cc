// velmora-data layouts list, code, title, buttons.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>

#include "apps/data/cli.h"
#include "clients/layouts.h"
#include "platform/file_system.h"

namespace velmora::data {

namespace {

// The words of a layouts subcommand, the catalogue rebuilt first from the
// JSON object of --ldict FILE when given.
const Args& WordsAfterLdict(const CommandLine& line) {
  // The rebuild changes the catalogue that the clients functions read, so each command calls this
  // before its first lookup. The returned reference points into `line`.
  if (std::optional<std::string> ldict_file = line.Value("--ldict")) {
    const ConfigDict ldict = ReadDictJson(*ldict_file);
    clients::MakeLayoutLists(&ldict);
  }
  return line.words;
}

// A position: an optional sign and decimal digits. Beyond the 64-bit range
// it is outside any list, which the extreme value stands for.
std::int64_t ParsePosition(const std::string& text) {
  const bool negative = text.starts_with("-");
  std::string_view digits(text);
  // Only one sign is taken off, so "+-3" still holds a non-digit and is refused below, as is a
  // sign with nothing after it.
  if (negative || text.starts_with("+")) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    throw UsageError("POS must be ALL or a whole number, not \"" + text + "\"");
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Two overflows meet here: too big for 64 unsigned bits, which from_chars reports, and too big
  // only for the signed type. 9223372036854775808 is of the second kind and becomes the maximum,
  // or with a minus sign the minimum.
  if (error == std::errc::result_out_of_range || magnitude > kMax)
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  const auto value = static_cast<std::int64_t>(magnitude);
  // The magnitude is at most kMax here, so negating it cannot overflow.
  return negative ? -value : value;
}

}  // namespace

int RunLayoutsList(const CommandLine& line) {
  ExpectArgs(WordsAfterLdict(line), 0, 0);
  for (const std::string& entry : clients::layout_list()) std::cout << entry << "\n";
  // Printed even when a list is empty, so a reader can always tell the two apart.
  std::cout << "--\n";
  for (const std::string& file : clients::stagefile_list()) std::cout << file << "\n";
  return 0;
}

int RunLayoutsCode(const CommandLine& line) {
  const Args& words = WordsAfterLdict(line);
  ExpectArgs(words, 1, 1);
  // The match is exact: "all" goes on to ParsePosition and ends in a usage error.
  if (words[0] == "ALL") {
    for (const std::string& code : clients::GetLayoutCode()) std::cout << code << "\n";
  } else {
    std::cout << clients::GetLayoutCode(ParsePosition(words[0])) << "\n";
  }
  return 0;
}

int RunLayoutsTitle(const CommandLine& line) {
  const Args& words = WordsAfterLdict(line);
  ExpectArgs(words, 1, 1);
  std::cout << clients::GetLayoutTitle(words[0], line.Has("--entire")) << "\n";
  return 0;
}

int RunLayoutsButtons(const CommandLine& line) {
  const Args& words = WordsAfterLdict(line);
  ExpectArgs(words, 2, 2);
  const std::string& program_path = words[0];
  // Checked before the lookup, so a mistyped path gives an error that names it and not the "none"
  // line.
  if (!platform::Fs().IsDirectory(program_path))
    throw std::runtime_error("no installation directory " + program_path);
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("PROGRAMPATH"), Value::Text(program_path));
  std::vector<clients::LayoutButton> buttons = clients::InstalledLayoutButtons(edict, words[1]);
  // Finding no buttons is a normal result: the line shows the code at position 0, and the command
  // still returns 0.
  if (buttons.empty()) std::cout << "none: " << clients::GetLayoutCode(0) << "\n";
  for (const clients::LayoutButton& button : buttons) std::cout << button.text << "\n";
  return 0;
}

}  // namespace velmora::data
