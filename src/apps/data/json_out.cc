/*
 * Converts Value and ConfigDict to JSON and back for the commands. Value goes through a recursive
 * pair of functions that mark types JSON lacks with a one-member object, whose key names the type.
 * ConfigDict holds bytes, so its keys and values pass through the Latin-1 helpers in both
 * directions. It can be converted by way of a JSON tree, or directly: ConfigDictJsonText builds
 * the text itself, and ParseConfigDictJson fills the dictionary from parser callbacks. Input of
 * the wrong shape ends in std::invalid_argument, so no caller receives a partly filled result.
 */
#include "apps/data/json_out.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "common/text.h"

namespace velmora::data {

std::string ShortestFloat(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[64];
  // Without a precision argument, to_chars gives the shortest text that reads back exactly. That
  // is at most 24 characters for a double, so the buffer cannot run out.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string text(buf, end);
  // Keeps a whole number recognisable as a float: 2.0 comes from to_chars as "2" and leaves as
  // "2.0", while "1e+300" has an exponent and stays as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes are enough up to U+00FF. For 0xE9 the top two bits give 0xC3 and the low six
      // give 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  // The qualification is needed: the one-argument function of the same name in this namespace
  // hides the outer one.
  if (!velmora::Utf8ToLatin1(utf8, out))
    throw std::invalid_argument("character above U+00FF where bytes are expected");
  return out;
}

OrderedJson ValueToJson(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull: return nullptr;
    case Value::Kind::kBool: return value.AsBool();
    // The digits travel as a string, so the size of an integer is not bound by the JSON number
    // types.
    case Value::Kind::kInt: return OrderedJson{{"int", value.IntDecimal()}};
    case Value::Kind::kFloat: return OrderedJson{{"float", ShortestFloat(value.AsFloat())}};
    case Value::Kind::kText: return DisplayText(value.AsString());
    case Value::Kind::kBytes: return OrderedJson{{"bytes", Latin1ToUtf8(value.AsString())}};
    case Value::Kind::kTuple:
    case Value::Kind::kList: {
      OrderedJson items = OrderedJson::array();
      for (const Value& item : value.Items()) items.push_back(ValueToJson(item));
      // Both sequence kinds share the loop above; a bare array means a list, and a tuple gets its
      // tag.
      if (value.IsList()) return items;
      return OrderedJson{{"tuple", items}};
    }
    case Value::Kind::kDict: {
      // Pairs rather than a JSON object, because a key here may be any Value and a JSON name can
      // only be a string.
      OrderedJson pairs = OrderedJson::array();
      for (const auto& [k, v] : value.Dict().items())
        pairs.push_back(OrderedJson::array({ValueToJson(k), ValueToJson(v)}));
      return OrderedJson{{"dict", pairs}};
    }
  }
  return nullptr;
}

Value JsonToValue(const OrderedJson& json) {
  if (json.is_null()) return Value();
  if (json.is_boolean()) return Value::Bool(json.get<bool>());
  if (json.is_string()) return Value::Text(json.get<std::string>());
  if (json.is_array()) {
    ValueVector items;
    for (const auto& item : json) items.push_back(JsonToValue(item));
    return Value::List(std::move(items));
  }
  // An object counts only as a tag with one member. An unknown tag, or a known one with the wrong
  // kind of content, falls through to the throw at the end.
  if (json.is_object() && json.size() == 1) {
    // Not through items(): its iterator dereferences to itself, so a reference
    // to a member of a temporary iterator dangles.
    auto member = json.begin();
    const std::string& key = member.key();
    const OrderedJson& inner = member.value();
    if (key == "int" && inner.is_string()) return Value::IntFromDecimal(inner.get<std::string>());
    if (key == "float" && inner.is_string()) {
      std::string t = inner.get<std::string>();
      if (t == "nan") return Value::Float(std::nan(""));
      if (t == "inf") return Value::Float(HUGE_VAL);
      if (t == "-inf") return Value::Float(-HUGE_VAL);
      double d = 0;
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
      // The whole text must be a number in range: "1.5x" stops at the x and "1e999" overflows, and
      // both are refused.
      if (ec != std::errc() || end != t.data() + t.size())
        throw std::invalid_argument("bad float text: " + t);
      return Value::Float(d);
    }
    if (key == "bytes" && inner.is_string()) return Value::Bytes(Utf8ToLatin1(inner.get<std::string>()));
    if (key == "tuple" && inner.is_array()) {
      ValueVector items;
      for (const auto& item : inner) items.push_back(JsonToValue(item));
      return Value::Tuple(std::move(items));
    }
    if (key == "dict" && inner.is_array()) {
      Value dict = Value::NewDict();
      for (const auto& pair : inner) {
        if (!pair.is_array() || pair.size() != 2)
          throw std::invalid_argument("a dict member must be a [key, value] pair");
        dict.DictSet(JsonToValue(pair[0]), JsonToValue(pair[1]));
      }
      return dict;
    }
  }
  throw std::invalid_argument("not a value in JSON form: " + json.dump());
}

OrderedJson ConfigDictToJson(const ConfigDict& dict) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [k, v] : dict) out[Latin1ToUtf8(k)] = Latin1ToUtf8(v);
  return out;
}

std::string ConfigDictJsonText(const ConfigDict& dict) {
  std::string out = "{";
  for (const auto& [k, v] : dict) {
    // The opening brace alone has size 1, so a greater size means that a member has already been
    // written.
    if (out.size() > 1) out += ',';
    out += OrderedJson(Latin1ToUtf8(k)).dump();
    out += ':';
    out += OrderedJson(Latin1ToUtf8(v)).dump();
  }
  out += '}';
  return out;
}

namespace {

// Reads one JSON object of strings into a ConfigDict as the parser goes.
class ConfigDictSax : public nlohmann::json_sax<OrderedJson> {
 public:
  ConfigDict dict;

  bool null() override { return Refuse(); }
  bool boolean(bool) override { return Refuse(); }
  bool number_integer(number_integer_t) override { return Refuse(); }
  bool number_unsigned(number_unsigned_t) override { return Refuse(); }
  bool number_float(number_float_t, const string_t&) override { return Refuse(); }
  bool binary(binary_t&) override { return Refuse(); }
  bool string(string_t& val) override {
    // A string is accepted only directly inside the top object; a bare string as the whole
    // document arrives at depth 0.
    if (depth_ != 1) return Refuse();
    dict.Set(Utf8ToLatin1(key_), Utf8ToLatin1(val));
    return true;
  }
  bool start_object(std::size_t) override {
    // Refuse throws on a nested object, so depth_ is only ever 0 or 1.
    if (depth_ == 1) return Refuse();
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return Refuse(); }
  bool end_array() override { return true; }
  bool key(string_t& val) override {
    // Kept until the value arrives, both to store the pair and to name the key in an error.
    key_ = val;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Throwing ends the parse at the first syntax error. ReadDictJson catches this type and puts
    // the path before its message.
    throw ex;
  }

 private:
  // A value where a string was wanted (or anything but an object at the top).
  bool Refuse() {
    if (depth_ == 0) throw std::invalid_argument("the dictionary must be a JSON object");
    throw std::invalid_argument("value of \"" + key_ + "\" is not a string");
  }

  int depth_ = 0;
  std::string key_;
};

}  // namespace

ConfigDict ParseConfigDictJson(std::string_view text) {
  ConfigDictSax sax;
  // The result needs no check, since each callback that does not return true throws.
  OrderedJson::sax_parse(text, &sax);
  // A member of a local object is not moved by a plain return, so the move is spelled out to avoid
  // copying the dictionary.
  return std::move(sax.dict);
}

ConfigDict JsonToConfigDict(const OrderedJson& json) {
  if (!json.is_object()) throw std::invalid_argument("the dictionary must be a JSON object");
  ConfigDict dict;
  for (const auto& [k, v] : json.items()) {
    if (!v.is_string()) throw std::invalid_argument("value of \"" + k + "\" is not a string");
    dict.Set(Utf8ToLatin1(k), Utf8ToLatin1(v.get<std::string>()));
  }
  return dict;
}

}  // namespace velmora::data
