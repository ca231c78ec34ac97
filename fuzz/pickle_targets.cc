// The pickle codec's fuzz target: the reader, the protocol 2 writer, and the
// client index reader beside the general one.
#include "entries.h"

#include <optional>
#include <string>

#include "clients/index_table.h"
#include "common/value.h"
#include "pickle/pickle.h"
#include "support.h"

namespace velmora::fuzz {

namespace {
// How the reader's refusals for memory begin.
constexpr std::string_view kOverBudget = "needs more memory than";
}  // namespace

void PickleRead(std::string_view input) {
  const std::string bytes(input);
  std::optional<Value> decoded;
  std::string refused;
  try {
    decoded = pickle::Decode(bytes);
  } catch (const pickle::DecodeError& e) {
    refused = e.what();
  }
  std::optional<clients::IndexTable> table;
  try {
    table = clients::IndexTable::Decode(bytes);
  } catch (const pickle::DecodeError&) {
  }
  // The index reader views its texts in the stream and needs far less
  // memory than a Value, so it may read an index that Decode refuses for
  // memory.
  if (!decoded) {
    if (table && refused.find(kOverBudget) == std::string::npos)
      Broken("IndexTable::Decode accepts a stream that Decode refuses (" + refused + ")");
    return;
  }
  std::optional<clients::IndexTable> from_value;
  try {
    from_value = clients::IndexTable::FromValue(*decoded);
  } catch (const pickle::DecodeError&) {
  }
  if (table.has_value() != from_value.has_value())
    Broken(std::string("IndexTable::Decode ") + (table ? "accepts" : "refuses") +
           " a stream whose decoded value is " + (from_value ? "" : "not ") + "a client index");
  if (table && !(table->ToValue() == from_value->ToValue()))
    Broken("IndexTable::Decode reads another index than Decode: " + table->ToValue().DebugString().substr(0, 300) +
           " vs " + from_value->ToValue().DebugString().substr(0, 300));

  // Whatever decodes can be written, and the writing reads back the same.
  std::string written;
  try {
    written = pickle::EncodeProtocol2(*decoded);
  } catch (const pickle::EncodeError& e) {
    Broken(std::string("a decoded value cannot be written: ") + e.what());
  }
  // The writing can be denser than the stream read (a boolean read as the
  // four bytes "I01\n" is written as one), so its decode may need more
  // memory per byte than the budget allows; any other refusal is a fault.
  Value again;
  try {
    again = pickle::Decode(written);
  } catch (const pickle::DecodeError& e) {
    if (e.problem().find(kOverBudget) != std::string::npos) return;
    Broken(std::string("the protocol 2 writing of a decoded value does not decode: ") + e.what());
  }
  // Compared as written bytes, which also holds for NaN.
  if (pickle::EncodeProtocol2(again) != written)
    Broken("the protocol 2 writing of a decoded value decodes to another value");
}

}  // namespace velmora::fuzz
