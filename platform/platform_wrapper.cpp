/*
 * Carries calls both ways between the Lua scripts and the Java side. A request normally becomes
 * one PlatformBridge call; an answer comes back as a named message, whose handler passes it to a
 * script function held in a callback field. The constructor registers the handlers, Start looks up
 * the functions and OnDestroy lets go of them. WeChat login has a further step: its code or
 * refresh token is exchanged over HTTP in a routine, which stores the tokens in the hub and then
 * calls the script.
 */
#include "platform/platform_wrapper.h"

#include <array>
#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_table.h"
#include "engine/net/http.h"
#include "luahost/lua_behaviour.h"
#include "platform/login_info.h"
#include "platform/platform_bridge.h"
#include "platform/platform_settings.h"
#include "platform/secret_mask.h"
#include "platform/wechat_oauth.h"

namespace {

// The function at "Table.name" of the globals, or an empty reference when the path leads to none.
nuvo::LuaFunction ResolvePath(const nuvo::LuaTable& globals, std::string_view path) {
  // Splits at the first dot: "PLATFORM_WRAPPER.OnPayCallBack" has it at index 16, so the table
  // name is the first 16 characters and the function name starts at 17. A path with no dot would
  // be used whole for both names.
  const auto dot = path.find('.');
  const nuvo::LuaValue table = globals.Get(std::string(path.substr(0, dot)));
  if (!table.IsTable()) return {};
  const nuvo::LuaValue function = table.AsTable().Get(std::string(path.substr(dot + 1)));
  return function.IsFunction() ? function.AsFunction() : nuvo::LuaFunction();
}

}  // namespace

// The WeChat application's identifier and secret are the hub's class-level settings (static, with no
// hub object to be handed them), so they read the platform settings installed for the run.
const std::string& PlatformWrapper::AppId() { return PlatformSettings::Current().wechatAppId; }
const std::string& PlatformWrapper::AppSecret() { return PlatformSettings::Current().wechatAppSecret; }

// The handlers exist from construction on, while the script functions they call are not bound
// until Start.
PlatformWrapper::PlatformWrapper() { RegisterNativeMessages(); }

void PlatformWrapper::Awake() { Instance = this; }

void PlatformWrapper::Start() {
  ins = this;
  // The lookup happens once and the fields hold the functions themselves: the scripts must have
  // filled PLATFORM_WRAPPER by now, and a function they put there later is not noticed.
  BindCallbacks();
}

void PlatformWrapper::OnDestroy() {
  // Script values held past the hub's life would keep its environment from being disposed.
  ReleaseCallbacks();
}

void PlatformWrapper::BindCallbacks() {
  nuvo::LuaEnv* env = LuaBehaviour::luaEnv.Get();
  if (env == nullptr) return;
  const nuvo::LuaTable globals = env->Global();
  // The fields differ in callback type, so the lambda is generic: decay_t strips the reference and
  // names the type to build. A path that leads nowhere still overwrites the field, with a callback
  // made from an empty reference.
  auto bind = [&](auto& field, std::string_view path) {
    field = std::decay_t<decltype(field)>(ResolvePath(globals, path));
  };
  // In the documented binding order.
  bind(_tokenInfoCallBack, "PLATFORM_WRAPPER.OnGetTokenInfo");
  bind(_payCallBack, "PLATFORM_WRAPPER.OnPayCallBack");
  bind(_aliPayCallback, "PLATFORM_WRAPPER.OnAliPayCallback");
  bind(_shareGameCallBack, "PLATFORM_WRAPPER.ShareGameCallBack");
  bind(_cancelLogin, "PLATFORM_WRAPPER.OnCancelLogin");
  bind(_purchaseSucc, "PLATFORM_WRAPPER.OnIAPEvent");
  bind(_onEnterBackgroundCallBack, "PLATFORM_WRAPPER.BackToForeGround");
  bind(_onBackKeyDownCallBack, "PLATFORM_WRAPPER.BackKeyDown");
  bind(_huaweiSigninCallback, "PLATFORM_WRAPPER.HuaWeiSignInCallback");
  bind(_huaweipayback, "PLATFORM_WRAPPER.HuaWeiPayCallback");
  bind(_authAliSucCallback, "PLATFORM_WRAPPER.AliSucCallback");
  bind(_authOPPOSucCallback, "PLATFORM_WRAPPER.AuthOPPOSucCallback");
  bind(_authYYBSucCallback, "PLATFORM_WRAPPER.AuthYYBSucCallback");
  bind(_authVIVOSucCallback, "PLATFORM_WRAPPER.AuthVIVOSucCallback");
  bind(_xiaomiback, "PLATFORM_WRAPPER.XiaoMiLoginCallback");
  bind(_lookvedioback, "PLATFORM_WRAPPER.LookVedioBack");
}

// The counterpart of BindCallbacks: a field bound there needs its Reset here too, or its Lua
// function stays held after OnDestroy. Being noexcept, it ends the process if an exception gets
// out.
void PlatformWrapper::ReleaseCallbacks() noexcept {
  _tokenInfoCallBack.Reset();
  _payCallBack.Reset();
  _aliPayCallback.Reset();
  _shareGameCallBack.Reset();
  _cancelLogin.Reset();
  _purchaseSucc.Reset();
  _onEnterBackgroundCallBack.Reset();
  _onBackKeyDownCallBack.Reset();
  _huaweiSigninCallback.Reset();
  _huaweipayback.Reset();
  _authAliSucCallback.Reset();
  _authOPPOSucCallback.Reset();
  _authYYBSucCallback.Reset();
  _authVIVOSucCallback.Reset();
  _xiaomiback.Reset();
  _lookvedioback.Reset();
  // BindCallbacks has no part in this one: listeners are added from outside, through
  // GetLoginInvoke.
  _loginEvent.RemoveAllListeners();
}

void PlatformWrapper::RegisterNativeMessages() {
  using Entry = void (PlatformWrapper::*)(const std::string&);
  // The first of each pair is the message name answered to, so renaming a method must leave the
  // text alone. Only methods that take a single text fit; IapProcess and OnPurchaseSucc take two.
  static constexpr std::pair<const char*, Entry> kEntries[] = {
      {"GetTokenFromServer", &PlatformWrapper::GetTokenFromServer},
      {"GetOppoUserInfo", &PlatformWrapper::GetOppoUserInfo},
      {"GetAliUserInfo", &PlatformWrapper::GetAliUserInfo},
      {"GetHuaWeiToken", &PlatformWrapper::GetHuaWeiToken},
      {"GetYYBInfo", &PlatformWrapper::GetYYBInfo},
      {"GetVIVOUserInfo", &PlatformWrapper::GetVIVOUserInfo},
      {"XiaoMiLoginBack", &PlatformWrapper::XiaoMiLoginBack},
      {"PayResultCallBack", &PlatformWrapper::PayResultCallBack},
      {"AliPayResultCallback", &PlatformWrapper::AliPayResultCallback},
      {"GetHuaWeiPayResult", &PlatformWrapper::GetHuaWeiPayResult},
      {"ShareSuccCallBack", &PlatformWrapper::ShareSuccCallBack},
      {"LookVedioBack", &PlatformWrapper::LookVedioBack},
  };
  // `entry` is copied into each handler, but `this` is kept as a bare pointer, so a handler may
  // run only while the hub lives.
  for (const auto& [name, entry] : kEntries)
    RegisterMessageHandler(name, [this, entry](const std::string& text) { (this->*entry)(text); });
  RegisterMessageHandler("BackKeyDown", [this](const std::string&) { BackKeyDown(); });
}

void PlatformWrapper::OnApplicationPause(bool paused) { _onEnterBackgroundCallBack(paused); }

// Hub level.
std::optional<std::string> PlatformWrapper::GetAppChannel() { return PlatformBridge::SDKToolText("GetAppChannel"); }
void PlatformWrapper::OpenVedioAdv() { PlatformBridge::SDKTool("OpenVedioAdv"); }
void PlatformWrapper::LookVedioBack(const std::string& result) { _lookvedioback(result); }
void PlatformWrapper::BackKeyDown() { _onBackKeyDownCallBack(); }

// Login and the WeChat token.
void PlatformWrapper::WeChatLogin(const std::string& code) {
  // The word "default" asks the kit for a new login; any other text is taken for a refresh token
  // and goes to the token endpoint without the kit. WeChatLogin("abc") thus ends in
  // RefreshTokenFromServer("abc").
  if (code == "default") {
    PlatformBridge::SDKTool("weChatLogin");
  } else {
    RefreshTokenFromServer(code);
  }
}

void PlatformWrapper::GetTokenFromServer(const std::string& code) {
  // The message carries either a code or the word "cancel". A cancelled login is reported through
  // _cancelLogin alone: no exchange starts and the token callback is not called.
  if (code == "cancel") {
    _cancelLogin();
    return;
  }
  // The token endpoint belongs with AppId and AppSecret: the same installed settings.
  std::string url = WeChatOAuth::CodeExchangeUrl(PlatformSettings::Current().wechatOAuthUrl, AppId(), AppSecret(), code);
  nuvo::Log::Info("---------GetTokenFromServer:-------------");
  // The code and the app secret were both used to build the address, and an error text may quote
  // it, so they are listed for masking.
  StartRoutine(GetAccessToken(std::move(url), "default", {code, AppSecret()}));
}

void PlatformWrapper::RefreshTokenFromServer(const std::string& refreshToken) {
  std::string url = WeChatOAuth::RefreshExchangeUrl(PlatformSettings::Current().wechatOAuthUrl, AppId(), refreshToken);
  // The app secret is masked here too, although RefreshExchangeUrl is not given it. The kind
  // "refresh" decides what is stored as the refresh token at the end.
  StartRoutine(GetAccessToken(std::move(url), "refresh", {refreshToken, AppSecret()}));
}

// Parameters are taken by value because the routine goes on after its caller has returned;
// references could point to strings that are gone after the wait. Each way out calls
// _tokenInfoCallBack once, so the scripts get one answer per finished exchange.
nuvo::Routine PlatformWrapper::GetAccessToken(std::string url, std::string kind, std::vector<std::string> secrets) {
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Get(std::move(url));
  co_await request;
  if (!request->Error().empty()) {
    nuvo::Log::Info("---------token error WWW:-------------" + SecretMask::Masked(request->Error(), secrets));
    // A failure puts its reason in the first argument, where a success has the openID; the other
    // two are empty texts, not nil.
    _tokenInfoCallBack("network error", "", "");
    co_return;
  }
  const std::optional<LoginInfo> info = LoginInfo::FromJson(request->Text());
  if (!info) {
    // A body that is no JSON object still ends the exchange with its one callback.
    nuvo::Log::Info("---------token error sever:-------------the answer is not a JSON object");
    _tokenInfoCallBack("get token error", "", "");
    co_return;
  }
  if (info->errmsg) {
    // The answer's own tokens were not known when the list was made; they join it before errmsg is
    // logged, in case it repeats them.
    secrets.push_back(info->access_token.value_or(""));
    secrets.push_back(info->refresh_token.value_or(""));
    nuvo::Log::Info("---------token error sever:-------------" + SecretMask::Masked(*info->errmsg, secrets));
    _tokenInfoCallBack("get token error", "", "");
    co_return;
  }
  // Stored after the checks, so a failed exchange leaves the getters with their earlier values,
  // and before the callback, so that a script asking GetToken from inside it sees the new one.
  _accesstoken = info->access_token;
  _openid = info->openid;
  // After a refresh the word "refresh" stands here whatever the answer held, so scripts must not
  // take it for a token. A first login keeps the answer's refresh_token, or nil if there was none.
  _refreshToken = kind == "refresh" ? std::optional<std::string>("refresh") : info->refresh_token;
  nuvo::Log::Info("---------get token succ:-------------" + kind);
  _tokenInfoCallBack(_openid, _accesstoken, _refreshToken);
}

void PlatformWrapper::OppoLogin() { PlatformBridge::SDKTool("OppoLogin"); }
void PlatformWrapper::OppoQuit() { PlatformBridge::SDKTool("OppoQuit"); }
void PlatformWrapper::AliLogin() { PlatformBridge::SDKTool("AliLogin"); }
void PlatformWrapper::AliQuit() { PlatformBridge::SDKTool("AliQuit"); }
// The Java method is HuaWeiSignIn: the names given to the bridge are texts of their own and do not
// always follow the C++ name.
void PlatformWrapper::HuaWeiLogin() { PlatformBridge::SDKTool("HuaWeiSignIn"); }
void PlatformWrapper::QQLogin() { PlatformBridge::SDKTool("QQLogin"); }
void PlatformWrapper::WXLogin() { PlatformBridge::SDKTool("WXLogin"); }
void PlatformWrapper::VIVOLogin() { PlatformBridge::SDKTool("VIVOLogin"); }
void PlatformWrapper::XiaoMiLogin() { PlatformBridge::SDKTool("XiaoMiLogin"); }
// The login entries from here on pass their text along unread and store nothing, so GetToken and
// GetOpenId still speak of the WeChat exchange.
void PlatformWrapper::GetOppoUserInfo(const std::string& infostr) { _authOPPOSucCallback(infostr); }
void PlatformWrapper::GetAliUserInfo(const std::string& infostr) { _authAliSucCallback(infostr); }
void PlatformWrapper::GetHuaWeiToken(const std::string& param) { _huaweiSigninCallback(param); }
void PlatformWrapper::GetYYBInfo(const std::string& info) { _authYYBSucCallback(info); }
void PlatformWrapper::GetVIVOUserInfo(const std::string& infostr) { _authVIVOSucCallback(infostr); }
void PlatformWrapper::XiaoMiLoginBack(const std::string& infostr) { _xiaomiback(infostr); }

// Payments: routing only; the orders and results are opaque texts.
void PlatformWrapper::Pay(const std::string& data) { PlatformBridge::SDKTool("weChatPay", data); }
void PlatformWrapper::AliPay(const std::string& orderStr) { PlatformBridge::SDKTool("aliPay", orderStr); }
void PlatformWrapper::HuaWeiPay(const std::string& paramArr) { PlatformBridge::SDKTool("HuaWeiPay", paramArr); }
void PlatformWrapper::XiaoMiPay(const std::string& data) { PlatformBridge::SDKTool("XiaoMiPay", data); }
void PlatformWrapper::OppoPay(const std::string& data) { PlatformBridge::SDKTool("Pay", data); }
void PlatformWrapper::VIVOPay(const std::string& data) { PlatformBridge::SDKTool("Pay", data); }
void PlatformWrapper::JiuYouPay(const std::string& data) { PlatformBridge::SDKTool("Pay", data); }
void PlatformWrapper::MidasPay(const std::string& zoneid, const std::string& order_url) {
  // The same Java name as for OppoPay, VIVOPay and JiuYouPay, but with two texts instead of one.
  PlatformBridge::SDKTool("Pay", zoneid, order_url);
}
void PlatformWrapper::PayByUrl(const std::string& url) { StaticPayByUrl(url); }
void PlatformWrapper::StaticPayByUrl(const std::string& url) { PlatformBridge::SDKTool("ShowPayUrl", url); }
void PlatformWrapper::AppPay(const std::string&) {}
std::optional<std::string> PlatformWrapper::GetPf() { return PlatformBridge::SDKToolText("GetPf"); }
std::optional<std::string> PlatformWrapper::GetPfkey() { return PlatformBridge::SDKToolText("GetPfkey"); }
void PlatformWrapper::PayResultCallBack(const std::string& result) { _payCallBack(result); }
void PlatformWrapper::AliPayResultCallback(const std::string& result) { _aliPayCallback(result); }
void PlatformWrapper::GetHuaWeiPayResult(const std::string& data) { _huaweipayback(data); }
// IapProcess and OnPurchaseSucc hand the same two arguments to the same script function, so the
// script cannot tell which was called.
void PlatformWrapper::IapProcess(const std::string& result, const std::string& itemID) { _purchaseSucc(result, itemID); }
void PlatformWrapper::OnPurchaseSucc(const std::string& name, const std::string& itemID) { _purchaseSucc(name, itemID); }

// Sharing, clipboard and mini programs.
void PlatformWrapper::ShareGameScreen(const std::string& path, int type) {
  PlatformBridge::SDKTool("shareGameScreen", path, type);
}
void PlatformWrapper::ShareWebUrl(const std::string& url, const std::string& title, const std::string& desc, int type) {
  PlatformBridge::SDKTool("ShareWebUrl", url, title, desc, type);
}
void PlatformWrapper::CopyToClipBoard(const std::string& content, int type) {
  PlatformBridge::SDKTool("CopyToClipBoard", content, type);
}
void PlatformWrapper::JumpToWeChatMiniApp(const std::string& username, const std::string& path, int type) {
  PlatformBridge::SDKTool("JumpToWeChatMiniApp", username, path, type);
}
void PlatformWrapper::ShareSuccCallBack(const std::string& result) { _shareGameCallBack(result); }

// Analytics: one UmengAPI call each, the arguments in the documented order and Java types.
void PlatformWrapper::StaticUmengOnEvent(const std::string& eventId, const std::string& label) {
  PlatformBridge::UmengAPI("onEvent", eventId, label);
}
void PlatformWrapper::UmengOnEvent(const std::string& eventId, const std::string& label) {
  StaticUmengOnEvent(eventId, label);
}
void PlatformWrapper::UmengOnEventObject(const std::string& eventId, const std::string& arr) {
  PlatformBridge::UmengAPI("onEventObject", eventId, arr);
}
void PlatformWrapper::UmengSetFirstLaunchEvent(const std::string& eventIdList) {
  PlatformBridge::UmengAPI("setFirstLaunchEvent", eventIdList);
}
// The Java name is startLevelIOS, not startLevel; failLevel and finishLevel have no such ending.
void PlatformWrapper::UmengStartLevel(const std::string& level) { PlatformBridge::UmengAPI("startLevelIOS", level); }
void PlatformWrapper::UmengFailLevel(const std::string& level) { PlatformBridge::UmengAPI("failLevel", level); }
void PlatformWrapper::UmengFinishLevel(const std::string& level) { PlatformBridge::UmengAPI("finishLevel", level); }
void PlatformWrapper::UmengBuy(const std::string& item, int number, double price) {
  PlatformBridge::UmengAPI("buy", item, number, price);
}
void PlatformWrapper::UmengPay(double money, double coin, int source) {
  // The parameter types fix what the bridge receives: UmengPay(6, 60, 1) passes on 6.0, 60.0 and
  // the integer 1.
  PlatformBridge::UmengAPI("pay", money, coin, source);
}
void PlatformWrapper::UmengUse(const std::string& item, int number, double price) {
  PlatformBridge::UmengAPI("use", item, number, price);
}
void PlatformWrapper::UmengBonus(double coin, int trigger) { PlatformBridge::UmengAPI("bonus", coin, trigger); }

// Location.
std::optional<std::string> PlatformWrapper::GetLocationInfo() { return PlatformBridge::SDKToolText("GetAddInfoStr"); }
