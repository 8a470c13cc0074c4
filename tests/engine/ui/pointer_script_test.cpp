#include <gtest/gtest.h>

#include "engine/ui/pointer_script.h"

namespace nuvo {
namespace {

// Key lines of the input script: the back key or a key code, pressed and released in their frame;
// malformed ones name their line.
TEST(PointerScript, KeyLines) {
  std::string error;
  const auto script = PointerScript::Parse("30 down 10 20\n40 key back\n41 key 65\n", &error);
  ASSERT_TRUE(script.has_value()) << error;
  ASSERT_EQ(script->Steps().size(), 3u);
  EXPECT_FALSE(script->Steps()[0].isKey);
  EXPECT_TRUE(script->Steps()[1].isKey);
  EXPECT_EQ(script->Steps()[1].key.code, KeyInput::kBack);
  EXPECT_EQ(script->Steps()[2].frame, 41);
  EXPECT_EQ(script->Steps()[2].key.code, 65);

  for (const char* bad : {"40 key", "40 key home", "40 key 0", "40 key 65 66", "0 key back", "41 key 1\n40 key 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(PointerScript::Parse(bad, &error).has_value());
    EXPECT_NE(error.find("line "), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace nuvo
