// velmora-data font parse, font print.
#include <iostream>

#include "apps/data/cli.h"
#include "platform/file_system.h"
#include "prefs/font_literal.h"

namespace velmora::data {

namespace {

// Value JSON nests at most three JSON levels per value level ({"dict": [[k, v]]}),
// so deeper input cannot be a printable literal; refusing it while parsing
// keeps a hostile file from recursing through the conversion.
constexpr int kMaxJsonDepth = 3 * prefs::kMaxFontLiteralDepth + 3;

OrderedJson ParseBoundedJson(const std::string& text) {
  return OrderedJson::parse(text, [](int depth, nlohmann::json::parse_event_t, OrderedJson&) {
    if (depth > kMaxJsonDepth)
      throw std::runtime_error("the value is nested more than " +
                               std::to_string(prefs::kMaxFontLiteralDepth) + " deep");
    return true;
  });
}

}  // namespace

int RunFontParse(const Args& args) {
  ExpectArgs(args, 1, 1);
  PrintJson(ValueToJson(prefs::ParseFontLiteral(args[0])));
  return 0;
}

int RunFontPrint(const Args& args) {
  ExpectArgs(args, 1, 1);
  const std::string text = platform::Fs().ReadFile(args[0]);
  std::cout << prefs::FontLiteralText(JsonToValue(ParseBoundedJson(text))) << "\n";
  return 0;
}

}  // namespace velmora::data
