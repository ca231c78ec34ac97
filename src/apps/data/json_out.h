// JSON forms of the system's values for velmora-data (nlohmann-json).
//
// Value JSON: null, true/false, {"int": "<digits>"}, {"float": "<shortest>"},
// a JSON string for Unicode text, {"bytes": "<byte n as U+00nn>"},
// {"tuple": [...]}, [...] for a list, {"dict": [[k, v], ...]}.
// ConfigDict JSON: an object in the dictionary's order, each byte of a key or
// value as the code point of the same number, so any content round-trips.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "common/config_dict.h"
#include "common/value.h"

namespace velmora::data {

using OrderedJson = nlohmann::ordered_json;

// Shortest text that reads back to the same double: 0.1, 2.0, 1e+300, inf, nan.
std::string ShortestFloat(double d);
// Bytes as a string of code points U+0000-U+00FF (UTF-8 encoded).
std::string Latin1ToUtf8(std::string_view bytes);
// The inverse; throws std::invalid_argument on a code point above U+00FF.
std::string Utf8ToLatin1(const std::string& utf8);

OrderedJson ValueToJson(const Value& value);
// The inverse of ValueToJson; throws std::invalid_argument on other shapes.
Value JsonToValue(const OrderedJson& json);
OrderedJson ConfigDictToJson(const ConfigDict& dict);
// Throws std::invalid_argument when `json` is not an object of strings.
ConfigDict JsonToConfigDict(const OrderedJson& json);
// The text that ConfigDictToJson(dict).dump() is, written key by key: an
// ordered JSON object finds each key it is given by a search through the
// ones before, so that a section of many options took quadratic time.
std::string ConfigDictJsonText(const ConfigDict& dict);
// The ConfigDict that JsonToConfigDict(OrderedJson::parse(text)) is, read
// in one pass (the same time in proportion to the keys). Throws
// nlohmann::json::exception for text that is no JSON and
// std::invalid_argument as JsonToConfigDict does.
ConfigDict ParseConfigDictJson(std::string_view text);

}  // namespace velmora::data
