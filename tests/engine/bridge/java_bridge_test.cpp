// The bridge against a real JVM: calls by name with typed arguments, texts through UTF-16 both
// ways, failures as errors naming the class and method, and native messages from Java threads
// delivered on the main thread in order.

#include <gtest/gtest.h>

#include <thread>

#include "engine/bridge/java_bridge.h"
#include "engine/bridge/java_error.h"
#include "engine/bridge/java_vm.h"
#include "engine/bridge/native_message_channel.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "tests/engine/core/engine_fixture.h"

namespace {

constexpr std::string_view kProbe = "bridgeprobe/BridgeProbe";

class JavaBridgeTest : public nuvo::testing::EngineTest {
 protected:
  static void SetUpTestSuite() {
    nuvo::JavaVm::SetClassPath(PROBE_JAR);
    nuvo::JavaVm::AddCreatedHook([](JNIEnv& env) { nuvo::NativeMessageChannel::RegisterOn(env, kProbe); });
  }
  static std::string ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const nuvo::JavaError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no JavaError";
    return {};
  }
};

// Chinese text and an emoji arrive unchanged both ways: Java sees one code point for the emoji.
TEST_F(JavaBridgeTest, TextsCrossAsRealUnicode) {
  EXPECT_FALSE(nuvo::JavaVm::IsCreated());
  const std::string text = "中文😀";
  EXPECT_EQ(nuvo::JavaBridge::CallText(kProbe, "codePoints", text), "U+4E2D U+6587 U+1F600");
  EXPECT_EQ(nuvo::JavaBridge::CallText(kProbe, "echo", text), text);
  EXPECT_EQ(nuvo::JavaBridge::CallText(kProbe, "madeInJava"), text);
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(nuvo::JavaBridge::CallText(kProbe, "echo", withNul), withNul);
  EXPECT_EQ(nuvo::JavaBridge::CallText(kProbe, "nothing"), std::nullopt);  // a null String is no text
  EXPECT_TRUE(nuvo::JavaVm::IsCreated());
}

// What cannot be called, and what throws, is a JavaError naming the class, the method and the
// cause; the exception is cleared, so the next call works.
TEST_F(JavaBridgeTest, FailuresNameTheClassAndMethod) {
  const std::string missingClass = ErrorOf([] { nuvo::JavaBridge::Call("bridgeprobe/Nowhere", "go"); });
  EXPECT_NE(missingClass.find("bridgeprobe.Nowhere.go(): the Java class bridgeprobe.Nowhere cannot be found"),
            std::string::npos)
      << missingClass;
  const std::string missingMethod = ErrorOf([] { nuvo::JavaBridge::Call(kProbe, "echo", 3); });
  EXPECT_NE(missingMethod.find("bridgeprobe.BridgeProbe.echo(int): no public static method echo(I)V"),
            std::string::npos)
      << missingMethod;
  const std::string thrown = ErrorOf([] { nuvo::JavaBridge::Call(kProbe, "fail", std::string("坏了")); });
  EXPECT_EQ(thrown, "bridgeprobe.BridgeProbe.fail(String): threw java.lang.IllegalArgumentException: 坏了");
  const std::string noConstructor = ErrorOf([] { nuvo::JavaBridge::Call("bridgeprobe/NoDefaultConstructor", "call"); });
  EXPECT_NE(noConstructor.find("no public no-argument constructor"), std::string::npos) << noConstructor;
  EXPECT_FALSE(nuvo::JavaVm::Env().ExceptionCheck());
  EXPECT_EQ(nuvo::JavaBridge::CallText(kProbe, "echo", std::string("still fine")), "still fine");
}

// Messages sent from a Java thread wait in the queue and reach the named object's method on the
// main thread in the next frame, in the order sent.
TEST_F(JavaBridgeTest, MessagesFromAJavaThreadArriveOnTheMainThreadInOrder) {
  struct Receiver : nuvo::Component {
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
    Receiver() {
      RegisterMessageHandler("OnText", [this](const std::string& text) {
        texts.push_back(text);
        threads.push_back(std::this_thread::get_id());
      });
    }
  };
  auto* receiver = nuvo::GameObject::Create("Receiver")->AddComponent<Receiver>();
  nuvo::JavaBridge::Call(kProbe, "sendFromThread", std::string("Receiver"), std::string("OnText"), 50);
  EXPECT_TRUE(receiver->texts.empty());
  nuvo::FrameLoop::RunFrame();
  ASSERT_EQ(receiver->texts.size(), 50u);
  EXPECT_EQ(receiver->texts[0], "中文😀");
  for (int i = 1; i < 50; ++i) EXPECT_EQ(receiver->texts[i], std::to_string(i));
  for (const auto& id : receiver->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
