#include "common/shared_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace velmora {
namespace {

// Texts on both sides of the in-place limit, and the empty text, keep their
// bytes through copies, moves and assignments, also when one outlives the
// other.
TEST(SharedText, KeepsItsBytesThroughCopiesMovesAndAssignments) {
  for (size_t n : {size_t{0}, size_t{1}, SharedText::kInlineSize, SharedText::kInlineSize + 1, size_t{5000}}) {
    SCOPED_TRACE(n);
    std::string bytes(n, 'a');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    bytes += std::string(1, '\0');  // a NUL is a byte like any other
    auto text = std::make_unique<SharedText>(bytes);
    SharedText copy = *text;
    SharedText assigned("other");
    assigned = copy;
    text.reset();  // the copies keep the bytes
    EXPECT_EQ(copy.view(), bytes);
    EXPECT_EQ(assigned.view(), bytes);
    EXPECT_EQ(copy.size(), bytes.size());

    SharedText moved = std::move(copy);
    EXPECT_EQ(moved.view(), bytes);
    EXPECT_EQ(copy.view(), "");  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    const SharedText& alias = moved;
    moved = alias;  // assigning a text to itself keeps it
    EXPECT_EQ(moved.view(), bytes);
    EXPECT_EQ(moved, assigned);
    EXPECT_NE(moved, SharedText("x"));
  }
}

// A long text's copies point at one block: their views share the address.
TEST(SharedText, CopiesOfALongTextShareOneBlock) {
  SharedText a(std::string(100, 'z'));
  SharedText b = a;
  EXPECT_EQ(a.view().data(), b.view().data());
  SharedText short_text("short");
  SharedText short_copy = short_text;
  EXPECT_NE(short_text.view().data(), short_copy.view().data());  // held in place
}

}  // namespace
}  // namespace velmora
