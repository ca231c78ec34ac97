// The preference schema (`PrefSchema`): the decoded schema file, a dictionary
// from page key to page description, and its pages taken apart and checked.
//
// A page key is a text: its first two characters set the order of the tabs,
// the rest is the page name that limitations refer to. A page description is
// a tuple of 5, 6 or 7 fields:
//   (file name, tab name, order, enumerations, allowed values
//    [, deprecated names [, extra enumeration entries]])
// The optional key "VERSION" is not a page.
//
//   std::optional<Value> schema = ReadSchemaFile("C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl");
//   for (PageDescription& page : SchemaPages(*schema, "prefdict.pkl")) ...
//
// Schema texts may be byte texts (older writers) or Unicode texts; names are
// matched by their bytes either way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/value.h"
#include "prefs/errors.h"

namespace velmora::prefs {

// A decoded schema of the wrong shape. what() names the schema file and the
// page, e.g. `prefdict.pkl: page "03Devices": the description has 4 fields;
// a page description has 5, 6 or 7`.
class SchemaError : public Error {
 public:
  using Error::Error;
};

// One page description taken apart. The Values share their containers with
// the decoded schema, so a change made through them (limitations, extras) is
// seen by everyone holding the schema.
struct PageDescription {
  Value key;              // the page key as decoded
  std::string key_text;   // its text (bytes of a byte text, UTF-8 of a Unicode text)
  std::string page_name;  // the key from its third character on
  size_t field_count = 0; // 5, 6 or 7
  std::string file_name;  // field 1
  std::string tab_name;   // field 2
  Value order;            // field 3: tuple or list of names
  Value enumerations;     // field 4: dictionary name -> sequence of entries
  Value allowed_values;   // field 5: dictionary name -> (type, default, comment[, locked])
  Value deprecated;       // field 6: sequence of names, or null
  Value extras;           // field 7: dictionary name -> sequence of entries, or null
};

// The key that is not a page.
inline constexpr char kSchemaVersionKey[] = "VERSION";

// Reads and decodes the schema file at the path text `path`. Returns nothing
// when the file cannot be read or does not decode (the reader refuses every
// object kind beyond the plain data kinds, so a stream naming a class or a
// type object, such as `__builtin__ float`, does not decode); `why`, when
// given, then receives the reason. Never throws for bad input.
std::optional<Value> ReadSchemaFile(const std::string& path, std::string* why = nullptr);

// The pages of a decoded schema in its own dictionary order, "VERSION" left
// out. `source` names the schema in messages (its file name). Throws
// SchemaError when the schema is not a dictionary or a page is malformed (see
// SplitPageDescription), and when its pages share their lists so that they
// expand to far more entries than the schema holds (schema.cc).
std::vector<PageDescription> SchemaPages(const Value& schema, const std::string& source);

// One page description taken apart and checked: the key must be a text; the
// description a tuple of 5, 6 or 7 fields; file and tab name texts; the order
// a sequence of texts; the enumerations (and extras, when not null) a
// dictionary from text to sequence; the allowed values a dictionary from text
// to a tuple or list (type, default, comment[, locked]) whose type is a text;
// the deprecated names null or a sequence of texts. Throws SchemaError naming
// `source`, the page key and the field otherwise.
PageDescription SplitPageDescription(const Value& key, const Value& description,
                                     const std::string& source);

// The value held under the name `name` in a dictionary with text keys,
// whether the key is a byte text or a Unicode text; null when there is none.
const Value* FindByName(const Value& dict, std::string_view name);

}  // namespace velmora::prefs
