// A library opened on first use: its functions work once bound, and every failure says what failed
// and what to do, the same on every later call (nothing is retried behind the caller's back).
#include "engine/core/on_demand_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nuvo {
namespace {

TEST(OnDemandLibraryTest, BindsFunctionsOfTheOpenedFiles) {
  double (*cosine)(double) = nullptr;
  OnDemandLibrary maths("the maths library", {"libm.so.6"}, "install libc6",
                        [&](const OnDemandLibrary& l, std::string* e) { return l.Bind(cosine, "cos", e); });
  EXPECT_FALSE(maths.IsLoaded());
  std::string error;
  ASSERT_TRUE(maths.Load(&error)) << error;
  EXPECT_TRUE(maths.IsLoaded());
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(OnDemandLibraryTest, FailuresSayWhatFailedAndWhatToDo) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    const char* symbol;
    std::vector<std::string> expected;  // parts of the failure text
  };
  const Case cases[] = {
      {"a missing file", {"libholdfasts-absent.so.9"}, nullptr,
       {"the test library libholdfasts-absent.so.9 cannot be loaded (", "); install holdfasts-absent9"}},
      {"a missing companion", {"libm.so.6", "libholdfasts-absent.so.9"}, nullptr,
       {"libholdfasts-absent.so.9 cannot be loaded"}},
      {"a missing function", {"libm.so.6"}, "holdfasts_absent_function",
       {"the test library libm.so.6 has no holdfasts_absent_function", "; install holdfasts-absent9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int binds = 0;
    OnDemandLibrary library("the test library", c.files, "install holdfasts-absent9",
                            [&](const OnDemandLibrary& l, std::string* e) {
                              ++binds;
                              void (*function)() = nullptr;
                              return c.symbol == nullptr || l.Bind(function, c.symbol, e);
                            });
    for (int call = 0; call < 2; ++call) {
      std::string error;
      EXPECT_FALSE(library.Load(&error));
      for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(binds, c.symbol != nullptr ? 1 : 0);
  }
}

}  // namespace
}  // namespace nuvo
