#include <thread>

#include "engine/core/behaviour.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

using testing::EngineTest;

class Receiver : public Behaviour {
 public:
  Receiver() {
    RegisterMessageHandler("OnResult", [this](const std::string& text) {
      received.push_back(text);
      threads.push_back(std::this_thread::get_id());
    });
  }
  std::vector<std::string> received;
  std::vector<std::thread::id> threads;
};

using NativeMessagesTest = EngineTest;

// Messages posted from other threads arrive on the main thread, in arrival order, at the next frame.
TEST_F(NativeMessagesTest, ArriveInOrderOnTheMainThread) {
  auto* receiver = GameObject::Create("_SDK")->AddComponent<Receiver>();
  std::thread sender([] {
    for (int i = 0; i < 100; ++i) NativeMessages::SendMessage("_SDK", "OnResult", std::to_string(i));
  });
  sender.join();
  EXPECT_TRUE(receiver->received.empty());
  FrameLoop::RunFrame();
  ASSERT_EQ(receiver->received.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(receiver->received[i], std::to_string(i));
  for (const auto& id : receiver->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// A message to an unknown object or method is dropped with one warning line each.
TEST_F(NativeMessagesTest, UnknownTargetsAreDroppedWithAWarning) {
  GameObject::Create("_SDK")->AddComponent<Receiver>();
  NativeMessages::SendMessage("Nobody", "OnResult", "x");
  NativeMessages::SendMessage("_SDK", "NoSuchMethod", "x");
  FrameLoop::RunFrame();
  EXPECT_EQ(CountLines(LogType::Warning), 2);
  EXPECT_EQ(NativeMessages::Pending(), 0u);
}

}  // namespace
}  // namespace nuvo
