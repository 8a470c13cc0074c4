// A bridge call that cannot be made (the Java class or the method is missing) is a script error
// at the call site naming them; there is no fallback, and the calls that can be made still work.

#include "platform_fixture.h"

namespace platform_test {
namespace {

class PartialBridgeTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    services.javaClassPath = PARTIAL_JAR;
    ApplySettings();
  }
};

TEST_F(PartialBridgeTest, MissingClassOrMethodIsAScriptErrorNamingIt) {
  StartedHub();
  const std::string method = holdfasts::test::ScriptErrorOf(Env(), "hub:AliLogin()");
  EXPECT_NE(method.find("PlatformWrapper.AliLogin"), std::string::npos) << method;
  EXPECT_NE(method.find("no public static method AliLogin()V in com.zavurud.veva.pomra.SDKTool"), std::string::npos)
      << method;
  const std::string signature = holdfasts::test::ScriptErrorOf(Env(), "return hub:GetAppChannel()");
  EXPECT_NE(signature.find("GetAppChannel()Ljava/lang/String;"), std::string::npos) << signature;
  const std::string type = holdfasts::test::ScriptErrorOf(Env(), "hub:UmengPay(12.5, 125, 3)");
  EXPECT_NE(type.find("the Java class com.zavurud.veva.pomra.UmengAPI cannot be found"), std::string::npos) << type;
  EXPECT_EQ(Eval("return hub:GetPf()").AsString(), "partial");
}

}  // namespace
}  // namespace platform_test
