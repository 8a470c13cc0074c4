// Script registration of PlatformWrapper: every operation and entry point, the two class-level
// operations, the static fields `ins` and `Instance`, the instance fields (read-only) and the pause hook.

#include "platform/platform_lua.h"

#include "engine/assets/texture2d.h"
#include "engine/lua/lua_class.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/image.h"
#include "platform/platform_wrapper.h"

namespace {

using Hub = PlatformWrapper;

// A callback field reads as its bound function, or nil.
template <auto Member>
nuvo::LuaValue CallbackField(const Hub& hub) {
  // Member is a compile-time pointer to a data member, so each field named in the registration
  // below gets its own plain accessor function with no captured state. Because it is declared
  // auto, callbacks with different argument types all fit, provided the field has a Function()
  // that returns a LuaFunction. The reference f points into the hub's own field; no function
  // handle is copied on this line.
  const nuvo::LuaFunction& f = (hub.*Member).Function();
  // An unbound field has to be tested here because Function() still returns a reference then, just
  // an empty one. For example, with _payCallBack unbound a script reads nil and can test the field
  // with a plain if, while a bound one yields the function itself. The cast passes the function to
  // LuaValue as its LuaRef base, and both branches build a LuaValue so that the conditional has a
  // single type.
  return f.Empty() ? nuvo::LuaValue() : nuvo::LuaValue(static_cast<const nuvo::LuaRef&>(f));
}

}  // namespace

// PlatformModule runs this from its scriptTypes callback. The quoted strings are the names scripts
// use, independent of the C++ identifiers beside them: renaming a C++ member leaves scripts
// working, but changing a string breaks every script that uses it. That holds for spellings such
// as "OpenVedioAdv" and "CaptureCamreaTextureInShare" too. A new callback field on the hub stays
// unreadable from scripts until it gets its own Property line with CallbackField.
void RegisterPlatformWrapperLua() {
  // The whole registration is one chained expression, so an added entry must go before the final
  // semicolon. StaticMethod entries are called without a hub instance, Method entries on one.
  // GetLoginInvoke and _loginEvent both give the event inside the hub, not a copy: LuaSubobject
  // pairs its address with the owning hub, since the event is a member and cannot outlive it.
  // These two lambdas take a non-const Hub because the event is handed out as mutable. The lambdas
  // for the tokens and the open id return by value, so a script gets no reference into the hub's
  // fields.
  nuvo::LuaClass<Hub>("PlatformWrapper")
      .Base<nuvo::Behaviour>()
      .StaticField("ins", &Hub::ins)
      .StaticField("Instance", &Hub::Instance)
      // Hub level and the pause hook.
      .Method("GetAppChannel", &Hub::GetAppChannel)
      .Method("OpenVedioAdv", &Hub::OpenVedioAdv)
      .Method("LookVedioBack", &Hub::LookVedioBack)
      .Method("BackKeyDown", &Hub::BackKeyDown)
      .Method("GetLoginInvoke", [](Hub& hub) { return nuvo::LuaSubobject<nuvo::UIEvent<>>{&hub._loginEvent, &hub}; })
      .Method("OnApplicationPause", &Hub::OnApplicationPause)
      // Login and the WeChat token.
      .Method("WeChatLogin", &Hub::WeChatLogin)
      .Method("GetTokenFromServer", &Hub::GetTokenFromServer)
      .Method("RefreshTokenFromServer", &Hub::RefreshTokenFromServer)
      .Method("GetToken", [](const Hub& hub) { return hub.GetToken(); })
      .Method("GetOpenId", [](const Hub& hub) { return hub.GetOpenId(); })
      .Method("GetRefreshToken", [](const Hub& hub) { return hub.GetRefreshToken(); })
      .Method("OppoLogin", &Hub::OppoLogin)
      .Method("OppoQuit", &Hub::OppoQuit)
      .Method("AliLogin", &Hub::AliLogin)
      .Method("AliQuit", &Hub::AliQuit)
      .Method("HuaWeiLogin", &Hub::HuaWeiLogin)
      .Method("QQLogin", &Hub::QQLogin)
      .Method("WXLogin", &Hub::WXLogin)
      .Method("VIVOLogin", &Hub::VIVOLogin)
      .Method("XiaoMiLogin", &Hub::XiaoMiLogin)
      .Method("GetOppoUserInfo", &Hub::GetOppoUserInfo)
      .Method("GetAliUserInfo", &Hub::GetAliUserInfo)
      .Method("GetHuaWeiToken", &Hub::GetHuaWeiToken)
      .Method("GetYYBInfo", &Hub::GetYYBInfo)
      .Method("GetVIVOUserInfo", &Hub::GetVIVOUserInfo)
      .Method("XiaoMiLoginBack", &Hub::XiaoMiLoginBack)
      // Payments.
      .Method("Pay", &Hub::Pay)
      .Method("AliPay", &Hub::AliPay)
      .Method("HuaWeiPay", &Hub::HuaWeiPay)
      .Method("XiaoMiPay", &Hub::XiaoMiPay)
      .Method("OppoPay", &Hub::OppoPay)
      .Method("VIVOPay", &Hub::VIVOPay)
      .Method("JiuYouPay", &Hub::JiuYouPay)
      .Method("MidasPay", &Hub::MidasPay)
      .Method("PayByUrl", &Hub::PayByUrl)
      .StaticMethod("StaticPayByUrl", &Hub::StaticPayByUrl)
      .Method("AppPay", &Hub::AppPay)
      .Method("GetPf", &Hub::GetPf)
      .Method("GetPfkey", &Hub::GetPfkey)
      .Method("PayResultCallBack", &Hub::PayResultCallBack)
      .Method("AliPayResultCallback", &Hub::AliPayResultCallback)
      .Method("GetHuaWeiPayResult", &Hub::GetHuaWeiPayResult)
      .Method("IapProcess", &Hub::IapProcess)
      .Method("OnPurchaseSucc", &Hub::OnPurchaseSucc)
      // Sharing, clipboard and mini programs.
      .Method("ShareGameScreen", &Hub::ShareGameScreen)
      .Method("ShareWebUrl", &Hub::ShareWebUrl)
      .Method("CopyToClipBoard", &Hub::CopyToClipBoard)
      .Method("JumpToWeChatMiniApp", &Hub::JumpToWeChatMiniApp)
      .Method("ShareSuccCallBack", &Hub::ShareSuccCallBack)
      // Screen capture and QR codes (Encode stays host-only).
      .Method("CaptureScreenshot", &Hub::CaptureScreenshot)
      .Method("CaptureCamreaTextureInShare", &Hub::CaptureCamreaTextureInShare)
      .Method("CaptureCamreaTextureInSave", &Hub::CaptureCamreaTextureInSave)
      .Method("GenQrTexture", &Hub::GenQrTexture)
      .Method("GetContentFromQr", &Hub::GetContentFromQr)
      // Analytics.
      .StaticMethod("StaticUmengOnEvent", &Hub::StaticUmengOnEvent)
      .Method("UmengOnEvent", &Hub::UmengOnEvent)
      .Method("UmengOnEventObject", &Hub::UmengOnEventObject)
      .Method("UmengSetFirstLaunchEvent", &Hub::UmengSetFirstLaunchEvent)
      .Method("UmengStartLevel", &Hub::UmengStartLevel)
      .Method("UmengFailLevel", &Hub::UmengFailLevel)
      .Method("UmengFinishLevel", &Hub::UmengFinishLevel)
      .Method("UmengBuy", &Hub::UmengBuy)
      .Method("UmengPay", &Hub::UmengPay)
      .Method("UmengUse", &Hub::UmengUse)
      .Method("UmengBonus", &Hub::UmengBonus)
      // Location.
      .Method("GetLocationInfo", &Hub::GetLocationInfo)
      // Instance fields, read-only for scripts.
      .Property("_accesstoken", [](const Hub& hub) { return hub._accesstoken; })
      .Property("_openid", [](const Hub& hub) { return hub._openid; })
      .Property("_refreshToken", [](const Hub& hub) { return hub._refreshToken; })
      .Property("_loginEvent", [](Hub& hub) { return nuvo::LuaSubobject<nuvo::UIEvent<>>{&hub._loginEvent, &hub}; })
      .Property("_tokenInfoCallBack", &CallbackField<&Hub::_tokenInfoCallBack>)
      .Property("_payCallBack", &CallbackField<&Hub::_payCallBack>)
      .Property("_aliPayCallback", &CallbackField<&Hub::_aliPayCallback>)
      .Property("_shareGameCallBack", &CallbackField<&Hub::_shareGameCallBack>)
      .Property("_cancelLogin", &CallbackField<&Hub::_cancelLogin>)
      .Property("_purchaseSucc", &CallbackField<&Hub::_purchaseSucc>)
      .Property("_onEnterBackgroundCallBack", &CallbackField<&Hub::_onEnterBackgroundCallBack>)
      .Property("_onBackKeyDownCallBack", &CallbackField<&Hub::_onBackKeyDownCallBack>)
      .Property("_huaweiSigninCallback", &CallbackField<&Hub::_huaweiSigninCallback>)
      .Property("_huaweipayback", &CallbackField<&Hub::_huaweipayback>)
      .Property("_authAliSucCallback", &CallbackField<&Hub::_authAliSucCallback>)
      .Property("_authOPPOSucCallback", &CallbackField<&Hub::_authOPPOSucCallback>)
      .Property("_authYYBSucCallback", &CallbackField<&Hub::_authYYBSucCallback>)
      .Property("_authVIVOSucCallback", &CallbackField<&Hub::_authVIVOSucCallback>)
      .Property("_xiaomiback", &CallbackField<&Hub::_xiaomiback>)
      .Property("_lookvedioback", &CallbackField<&Hub::_lookvedioback>);
}
