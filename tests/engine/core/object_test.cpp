#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace nuvo {
namespace {

// A weak handle reads empty once its object is gone, and ids are never reused.
TEST(Object, RefReadsEmptyAfterDestruction) {
  Ref<Object> ref;
  std::uint64_t firstId = 0;
  {
    Object object("a");
    ref = &object;
    firstId = object.InstanceId();
    EXPECT_EQ(ref.Get(), &object);
    EXPECT_TRUE(ref);
  }
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.Get(), nullptr);
  Object other("b");
  EXPECT_NE(other.InstanceId(), firstId);
}

// Every receiver sees every line with its kind and stack-trace text.
TEST(Log, ReceiversSeeEveryMessage) {
  std::vector<std::tuple<std::string, std::string, LogType>> seen;
  const int id = Log::AddReceiver([&](const std::string& text, const std::string& trace, LogType type) {
    seen.emplace_back(text, trace, type);
  });
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three");
  Log::Exception("four", "at frame 1");
  Log::RemoveReceiver(id);
  Log::Info("not seen");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(std::get<2>(seen[1]), LogType::Warning);
  EXPECT_EQ(std::get<2>(seen[2]), LogType::Error);
  EXPECT_EQ(std::get<1>(seen[3]), "at frame 1");
  EXPECT_EQ(std::get<2>(seen[3]), LogType::Exception);
}

}  // namespace
}  // namespace nuvo
