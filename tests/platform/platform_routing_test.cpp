// From Lua through the real JVM: each hub operation reaches its Java method with the documented
// Java types and argument order, as the desktop kits recorded it.

#include "engine/net/http.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

using PlatformRoutingTest = PlatformTest;

struct Route {
  const char* chunk;
  const char* call;  // the kits' record of the Java call
};

// Every bridge operation of the hub and the two class-level ones, with the call it makes.
const Route kRoutes[] = {
    // Analytics: amounts as double, whole numbers as int, in the documented order.
    {"hub:UmengPay(12.5, 125, 3)", "UmengAPI.pay(double 12.5, double 125.0, int 3)"},
    {"hub:UmengBonus(2.5, 7)", "UmengAPI.bonus(double 2.5, int 7)"},
    {"hub:UmengBuy('gem', 3, 1.5)", "UmengAPI.buy(String \"gem\", int 3, double 1.5)"},
    {"hub:UmengUse('potion', 2, 0.25)", "UmengAPI.use(String \"potion\", int 2, double 0.25)"},
    {"hub:UmengStartLevel('1-1')", "UmengAPI.startLevelIOS(String \"1-1\")"},
    {"hub:UmengFailLevel('1-2')", "UmengAPI.failLevel(String \"1-2\")"},
    {"hub:UmengFinishLevel('1-3')", "UmengAPI.finishLevel(String \"1-3\")"},
    {"hub:UmengOnEvent('login', 'wechat')", "UmengAPI.onEvent(String \"login\", String \"wechat\")"},
    {"PlatformWrapper.StaticUmengOnEvent('boot', '')", "UmengAPI.onEvent(String \"boot\", String \"\")"},
    {"hub:UmengOnEventObject('buy', 'a=1;b=2')", "UmengAPI.onEventObject(String \"buy\", String \"a=1;b=2\")"},
    {"hub:UmengSetFirstLaunchEvent('e1,e2')", "UmengAPI.setFirstLaunchEvent(String \"e1,e2\")"},
    // Payments: the one-text Pay for OPPO, VIVO and JiuYou alike; Midas uses the two-text Pay.
    {"hub:Pay('order')", "SDKTool.weChatPay(String \"order\")"},
    {"hub:AliPay('ali-order')", "SDKTool.aliPay(String \"ali-order\")"},
    {"hub:HuaWeiPay('hw')", "SDKTool.HuaWeiPay(String \"hw\")"},
    {"hub:XiaoMiPay('mi')", "SDKTool.XiaoMiPay(String \"mi\")"},
    {"hub:OppoPay('same')", "SDKTool.Pay(String \"same\")"},
    {"hub:VIVOPay('same')", "SDKTool.Pay(String \"same\")"},
    {"hub:JiuYouPay('same')", "SDKTool.Pay(String \"same\")"},
    {"hub:MidasPay('zone-1', 'https://pay/order')", "SDKTool.Pay(String \"zone-1\", String \"https://pay/order\")"},
    {"hub:PayByUrl('https://pay/page')", "SDKTool.ShowPayUrl(String \"https://pay/page\")"},
    {"PlatformWrapper.StaticPayByUrl('https://pay/static')", "SDKTool.ShowPayUrl(String \"https://pay/static\")"},
    // Sharing, clipboard and mini programs: `type` as int; the web share's texts address, title, description.
    {"hub:ShareGameScreen('/data/Screenshot.png', 1)", "SDKTool.shareGameScreen(String \"/data/Screenshot.png\", int 1)"},
    {"hub:ShareWebUrl('https://x', '标题', 'desc', 2)",
     "SDKTool.ShareWebUrl(String \"https://x\", String \"标题\", String \"desc\", int 2)"},
    {"hub:CopyToClipBoard('复制😀', 3)", "SDKTool.CopyToClipBoard(String \"复制😀\", int 3)"},
    {"hub:JumpToWeChatMiniApp('gh_1', 'pages/index', 0)",
     "SDKTool.JumpToWeChatMiniApp(String \"gh_1\", String \"pages/index\", int 0)"},
    // Logins: one method without arguments each.
    {"hub:WeChatLogin('default')", "SDKTool.weChatLogin()"},
    {"hub:OppoLogin()", "SDKTool.OppoLogin()"},
    {"hub:OppoQuit()", "SDKTool.OppoQuit()"},
    {"hub:AliLogin()", "SDKTool.AliLogin()"},
    {"hub:AliQuit()", "SDKTool.AliQuit()"},
    {"hub:HuaWeiLogin()", "SDKTool.HuaWeiSignIn()"},
    {"hub:QQLogin()", "SDKTool.QQLogin()"},
    {"hub:WXLogin()", "SDKTool.WXLogin()"},
    {"hub:VIVOLogin()", "SDKTool.VIVOLogin()"},
    {"hub:XiaoMiLogin()", "SDKTool.XiaoMiLogin()"},
    // Hub level and the queries.
    {"hub:OpenVedioAdv()", "SDKTool.OpenVedioAdv()"},
    {"hub:GetAppChannel()", "SDKTool.GetAppChannel()"},
    {"hub:GetPf()", "SDKTool.GetPf()"},
    {"hub:GetPfkey()", "SDKTool.GetPfkey()"},
    {"hub:GetLocationInfo()", "SDKTool.GetAddInfoStr()"},
};

TEST_F(PlatformRoutingTest, EachOperationMakesItsOneJavaCall) {
  StartedHub();
  for (const Route& route : kRoutes) {
    const std::size_t before = KitCalls().size();
    Eval(route.chunk);
    const std::vector<std::string> calls = KitCalls();
    ASSERT_EQ(calls.size(), before + 1) << route.chunk;
    EXPECT_EQ(calls.back(), route.call) << route.chunk;
  }
  // WeChatLogin("default") only asks the kit: it starts no request of its own.
  EXPECT_EQ(nuvo::Http::ActiveCount(), 0u);
  EXPECT_TRUE(Failures().empty());
}

// The class-level operations need no hub; AppPay calls neither Java nor the scripts.
TEST_F(PlatformRoutingTest, ClassLevelOperationsWithoutHubAndAppPayDoesNothing) {
  Eval(kRecordingWrapper);
  Eval("PlatformWrapper.StaticPayByUrl('u') PlatformWrapper.StaticUmengOnEvent('e', 'l')");
  EXPECT_EQ(KitCalls(), (std::vector<std::string>{"SDKTool.ShowPayUrl(String \"u\")",
                                                  "UmengAPI.onEvent(String \"e\", String \"l\")"}));
  StartedHub();
  Eval("hub:AppPay('product-1')");
  Frames(3);
  EXPECT_EQ(KitCalls().size(), 2u);
  EXPECT_TRUE(ScriptCalls().empty());
}

// The four queries hand back the kit's text unchanged: an empty text, Chinese text and an emoji
// included (texts cross through UTF-16 both ways).
TEST_F(PlatformRoutingTest, QueriesReturnTheBridgesTextUnchanged) {
  StartedHub();
  SetKitAnswer("channel", "");
  EXPECT_EQ(Eval("return hub:GetAppChannel()").AsString(), "");
  SetKitAnswer("channel", "华为渠道😀");
  SetKitAnswer("pf", "pf-值");
  SetKitAnswer("pfkey", "🔑");
  SetKitAnswer("add_info", "上海市 · 31.23,121.47");
  EXPECT_EQ(Eval("return hub:GetAppChannel()").AsString(), "华为渠道😀");
  EXPECT_EQ(Eval("return hub:GetPf()").AsString(), "pf-值");
  EXPECT_EQ(Eval("return hub:GetPfkey()").AsString(), "🔑");
  EXPECT_EQ(Eval("return hub:GetLocationInfo()").AsString(), "上海市 · 31.23,121.47");
}

// A Java null from any of the four queries is nil for the script, never "".
TEST_F(PlatformRoutingTest, AJavaNullFromAQueryIsNil) {
  StartedHub();
  for (const auto& [query, method] : std::vector<std::pair<std::string, std::string>>{
           {"GetAppChannel", "GetAppChannel"}, {"GetPf", "GetPf"}, {"GetPfkey", "GetPfkey"}, {"GetLocationInfo", "GetAddInfoStr"}}) {
    SCOPED_TRACE(query);
    SetKitAnswer("null." + method, "");
    EXPECT_TRUE(Eval("return hub:" + query + "()").IsNil());
  }
}

// A Java exception becomes a script error at the call site naming the class, the method and the
// exception; the JVM is left clean, so the next call works.
TEST_F(PlatformRoutingTest, JavaExceptionIsAScriptErrorAndTheNextCallWorks) {
  StartedHub();
  SetKitAnswer("throw.GetPf", "kit down");
  SetKitAnswer("throw.weChatPay", "no wallet");
  const std::string error = holdfasts::test::ScriptErrorOf(Env(), "local pf = hub:GetPf()");
  EXPECT_NE(error.find("com.zavurud.veva.pomra.SDKTool.GetPf()"), std::string::npos) << error;
  EXPECT_NE(error.find("java.lang.IllegalStateException: kit down"), std::string::npos) << error;
  const std::string payError = holdfasts::test::ScriptErrorOf(Env(), "hub:Pay('o')");
  EXPECT_NE(payError.find("SDKTool.weChatPay(String)"), std::string::npos) << payError;
  EXPECT_NE(payError.find("no wallet"), std::string::npos) << payError;
  EXPECT_EQ(Eval("return hub:GetPfkey()").AsString(), "desktop");
  // A wrong type from a script is refused before Java is reached.
  EXPECT_NE(holdfasts::test::ScriptErrorOf(Env(), "hub:UmengPay(1, 2, 3.5)").find("UmengPay"), std::string::npos);
}

}  // namespace
}  // namespace platform_test
