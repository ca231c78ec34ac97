/*
 * Checks joining and splitting as plain text: a separator already ending the left part is not
 * doubled, and an empty left part adds none.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(PathText, JoinAndSplit) {
  EXPECT_EQ(JoinPath("C:\\Velmora", "BIN"), "C:\\Velmora\\BIN");
  EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(JoinPath("/tmp/v/", "x"), "/tmp/v/x");
  // More than two parts join in one call, and a trailing dot stays.
  EXPECT_EQ(JoinPath("D:\\DATA", "jdoe", "CLIENT."), "D:\\DATA\\jdoe\\CLIENT.");
  EXPECT_EQ(JoinPath("C:\\Velmora", "BIN\\SETTINGS\\", "velmora.pkl"), "C:\\Velmora\\BIN\\SETTINGS\\velmora.pkl");
  EXPECT_EQ(BaseName("C:\\a\\b.ini"), "b.ini");
  EXPECT_EQ(DirName("C:\\a\\b.ini"), "C:\\a");
}

}  // namespace
}  // namespace velmora::platform
