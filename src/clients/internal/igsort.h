// _igsort: the order of the chooser's lines, shared by the client list and
// the archive list.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora::clients::internal {

// The positions of `texts` sorted by the texts' ASCII-lower-cased form,
// bytewise, ties in the given order; each lower-cased text is made once.
//
//   _igsort({"bob", "Alice", "alice"}) -> {1, 2, 0}
std::vector<size_t> _igsort(const std::vector<std::string_view>& texts);

}  // namespace velmora::clients::internal
