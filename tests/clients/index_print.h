// Readable test failure output for client indexes.
#pragma once

#include <ostream>

#include "clients/client_index.h"

namespace velmora::clients {

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the printed type.
inline void PrintTo(const ClientRecord& r, std::ostream* os) {
  *os << "(" << r.id << ", " << r.full << ", " << r.guid << ", [";
  for (size_t i = 0; i < r.plist.size(); ++i) *os << (i ? ", " : "") << r.plist[i];
  *os << "])";
}

// Entries print in the index's own iteration order, so two indexes that differ only in order read
// differently.
inline void PrintTo(const ClientIndex& index, std::ostream* os) {
  *os << "{";
  bool first = true;
  for (const ClientIndex::Entry& e : index) {
    *os << (first ? "" : ", ") << e.code() << ": ";
    PrintTo(e.record(), os);
    first = false;
  }
  *os << "}";
}

}  // namespace velmora::clients
