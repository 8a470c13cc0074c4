// A library opened on first use: its functions work once bound, and every failure says what failed
// and what to do, the same on every later call (nothing is retried behind the caller's back).
#include "engine/core/on_demand_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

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

// Opened on a thread of its own: the binder runs once, off the calling thread, without a Load from
// the caller; a later Load gives its answer, and a second background start does nothing.
TEST(OnDemandLibraryTest, LoadsInTheBackgroundOnce) {
  std::atomic<int> binds = 0;
  std::atomic<std::thread::id> binder;
  double (*cosine)(double) = nullptr;
  OnDemandLibrary maths("the maths library", {"libm.so.6"}, "install libc6", [&](const OnDemandLibrary& l, std::string* e) {
    ++binds;
    binder = std::this_thread::get_id();
    return l.Bind(cosine, "cos", e);
  });
  maths.LoadInBackground();
  maths.LoadInBackground();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!maths.IsLoaded() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(maths.IsLoaded());
  EXPECT_NE(binder.load(), std::this_thread::get_id());
  std::string error;
  ASSERT_TRUE(maths.Load(&error)) << error;
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(binds, 1);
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
