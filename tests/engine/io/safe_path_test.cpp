#include <gtest/gtest.h>

#include <string>

#include "engine/io/safe_path.h"

namespace nuvo {
namespace {

// Names from downloaded lists: plain relative paths pass, everything that could leave the folder fails.
TEST(SafePath, Table) {
  const std::pair<std::string, bool> cases[] = {
      {"login.assetbundle", true},
      {"ui/main.assetbundle", true},
      {"a/b/c/d.txt", true},
      {"X!login.assetbundle", true},
      {"..foo", true},
      {"foo..", true},
      {"中文/名字.bytes", true},
      {"", false},
      {"/etc/passwd", false},
      {"../x", false},
      {"a/../../x", false},
      {"a/..", false},
      {"..", false},
      {".", false},
      {"./a", false},
      {"a\\b", false},
      {"..\\x", false},
      {"C:/x", false},
      {"c:x", false},
      {"a//b", false},
      {"a/", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(SafePath::IsSafeRelative(name), safe) << testing::PrintToString(name) << ": " << SafePath::Problem(name);
  }
  EXPECT_EQ(SafePath::Problem("../x"), "\"..\" segment");
}

// Join gives the path inside the folder, or none for an unsafe name.
TEST(SafePath, Join) {
  EXPECT_EQ(SafePath::Join("base", "ui/a.bin")->generic_string(), "base/ui/a.bin");
  EXPECT_FALSE(SafePath::Join("base", "../a.bin"));
}

}  // namespace
}  // namespace nuvo
