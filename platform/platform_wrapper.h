#pragma once
// The platform service hub: the one component through which the scripts reach the phone's
// services. Script calls become static calls of the Java classes SDKTool and UmengAPI (the native
// bridge); results come back as native messages to the hub's scene object, which the hub forwards
// to the functions of the scripts' table PLATFORM_WRAPPER, bound once when the hub starts.
//
// Login and the WeChat token exchange, payments, sharing and clipboard, analytics and location are
// its operations; the capture entry points and the QR operations join them beside the sharing ones.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/math/color32.h"
#include "engine/ui/ui_event.h"
#include "platform/script_callback.h"

class ScreenCapture;
namespace nuvo {
class Camera;
class Image;
class Texture2D;
}  // namespace nuvo

class PlatformWrapper : public nuvo::Behaviour {
 public:
  // Callback kinds, each bound to one function of PLATFORM_WRAPPER.
  // openID, token, refreshToken; a field the token answer lacks is nil (absent is not empty).
  using TokenInfoCallBack = ScriptCallback<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>;
  using PayCallBack = ScriptCallback<std::string>;
  using AliPayCallback = ScriptCallback<std::string>;
  using ShareGameCallBack = ScriptCallback<std::string>;
  using CancelLogin = ScriptCallback<>;
  using PurchaseSucc = ScriptCallback<std::string, std::string>;  // result, itemID
  using EnterBackgroundCallBack = ScriptCallback<bool>;
  using BackKeyDownCallBack = ScriptCallback<>;
  using HuaWeiSignInCallback = ScriptCallback<std::string>;
  using HuaWeiPayCallback = ScriptCallback<std::string>;
  using AliSucCallback = ScriptCallback<std::string>;
  using AuthOPPOSucCallback = ScriptCallback<std::string>;
  using AuthYYBSucCallback = ScriptCallback<std::string>;
  using AuthVIVOSucCallback = ScriptCallback<std::string>;
  using XiaoMiLoginCallback = ScriptCallback<std::string>;
  using LookVedioCallback = ScriptCallback<std::string>;

  // The hub as of its start (`ins`) and as of its creation (`Instance`); a later hub takes both over.
  static inline nuvo::Ref<PlatformWrapper> ins;
  static inline nuvo::Ref<PlatformWrapper> Instance;
  // The application package identifier, the Java package of both bridge classes.
  static constexpr const char* android_id = "com.zavurud.veva.pomra";
  // The WeChat application's identifier and secret: settings, kept in the platform settings
  // installed for the run (PlatformSettings).
  static const std::string& AppId();
  static const std::string& AppSecret();

  // Instance fields, in their documented order.
  nuvo::Ref<ScreenCapture> _screenCapture;
  std::optional<std::string> _accesstoken;
  std::optional<std::string> _openid;
  std::optional<std::string> _refreshToken;
  nuvo::UIEvent<> _loginEvent;
  TokenInfoCallBack _tokenInfoCallBack;
  PayCallBack _payCallBack;
  AliPayCallback _aliPayCallback;
  ShareGameCallBack _shareGameCallBack;
  CancelLogin _cancelLogin;
  PurchaseSucc _purchaseSucc;
  EnterBackgroundCallBack _onEnterBackgroundCallBack;
  BackKeyDownCallBack _onBackKeyDownCallBack;
  HuaWeiSignInCallback _huaweiSigninCallback;
  HuaWeiPayCallback _huaweipayback;
  AliSucCallback _authAliSucCallback;
  AuthOPPOSucCallback _authOPPOSucCallback;
  AuthYYBSucCallback _authYYBSucCallback;
  AuthVIVOSucCallback _authVIVOSucCallback;
  XiaoMiLoginCallback _xiaomiback;
  LookVedioCallback _lookvedioback;

  PlatformWrapper();

  // Engine callbacks: creation takes `Instance`; the start takes `ins` and binds the callbacks;
  // the pause hook tells the scripts (BackToForeGround) that the application went to the
  // background (true) or came back (false). Scripts may run the hook by hand.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // Hub level. The four queries (GetAppChannel, GetPf, GetPfkey, GetLocationInfo) hand back the
  // kit's String unchanged: a Java null is no text (nil for scripts), apart from "".
  std::optional<std::string> GetAppChannel();
  void OpenVedioAdv();
  void LookVedioBack(const std::string& result);
  void BackKeyDown();
  nuvo::UIEvent<>& GetLoginInvoke() { return _loginEvent; }

  // Login and the WeChat token.
  void WeChatLogin(const std::string& code);
  void GetTokenFromServer(const std::string& code);
  void RefreshTokenFromServer(const std::string& refreshToken);
  const std::optional<std::string>& GetToken() const { return _accesstoken; }
  const std::optional<std::string>& GetOpenId() const { return _openid; }
  const std::optional<std::string>& GetRefreshToken() const { return _refreshToken; }
  void OppoLogin();
  void OppoQuit();
  void AliLogin();
  void AliQuit();
  void HuaWeiLogin();
  void QQLogin();
  void WXLogin();
  void VIVOLogin();
  void XiaoMiLogin();
  void GetOppoUserInfo(const std::string& infostr);
  void GetAliUserInfo(const std::string& infostr);
  void GetHuaWeiToken(const std::string& param);
  void GetYYBInfo(const std::string& info);
  void GetVIVOUserInfo(const std::string& infostr);
  void XiaoMiLoginBack(const std::string& infostr);

  // Payments.
  void Pay(const std::string& data);
  void AliPay(const std::string& orderStr);
  void HuaWeiPay(const std::string& paramArr);
  void XiaoMiPay(const std::string& data);
  void OppoPay(const std::string& data);
  void VIVOPay(const std::string& data);
  void JiuYouPay(const std::string& data);
  void MidasPay(const std::string& zoneid, const std::string& order_url);
  void PayByUrl(const std::string& url);
  static void StaticPayByUrl(const std::string& url);
  void AppPay(const std::string& productID);
  std::optional<std::string> GetPf();
  std::optional<std::string> GetPfkey();
  void PayResultCallBack(const std::string& result);
  void AliPayResultCallback(const std::string& result);
  void GetHuaWeiPayResult(const std::string& data);
  void IapProcess(const std::string& result, const std::string& itemID);
  void OnPurchaseSucc(const std::string& name, const std::string& itemID);

  // Sharing, clipboard and mini programs.
  void ShareGameScreen(const std::string& path, int type);
  void ShareWebUrl(const std::string& url, const std::string& title, const std::string& desc, int type);
  void CopyToClipBoard(const std::string& content, int type);
  void JumpToWeChatMiniApp(const std::string& username, const std::string& path, int type);
  void ShareSuccCallBack(const std::string& result);

  // Screen capture, on the capture component of "ScreenCaput" (made on first use, kept for the
  // process): the screen for sharing (<writable>/Screenshot.png and its thumbnail), a camera for
  // sharing, and making the component ready for a camera photo (the camera is not used).
  void CaptureScreenshot();
  void CaptureCamreaTextureInShare(nuvo::Camera* cam);
  void CaptureCamreaTextureInSave(nuvo::Ref<nuvo::Camera> cam);
  // QR codes: a new 256 x 256 texture (the caller's) holding the code of `content`; the text of the
  // code in the picture the image shows (its whole texture), or nothing when there is none. An
  // image without a sprite, a texture that cannot be read, or a text no code can hold is an error.
  std::shared_ptr<nuvo::Texture2D> GenQrTexture(const std::string& content);
  std::optional<std::string> GetContentFromQr(nuvo::Image* img);
  // The QR code of the text as width x height pixels, rows from the top (not script-visible).
  static std::vector<nuvo::Color32> Encode(const std::string& textForEncoding, int width, int height);

  // Analytics.
  static void StaticUmengOnEvent(const std::string& eventId, const std::string& label);
  void UmengOnEvent(const std::string& eventId, const std::string& label);
  void UmengOnEventObject(const std::string& eventId, const std::string& arr);
  void UmengSetFirstLaunchEvent(const std::string& eventIdList);
  void UmengStartLevel(const std::string& level);
  void UmengFailLevel(const std::string& level);
  void UmengFinishLevel(const std::string& level);
  void UmengBuy(const std::string& item, int number, double price);
  void UmengPay(double money, double coin, int source);
  void UmengUse(const std::string& item, int number, double price);
  void UmengBonus(double coin, int trigger);

  // Location.
  std::optional<std::string> GetLocationInfo();

 private:
  // Resolves the sixteen PLATFORM_WRAPPER paths in the shared Lua environment's globals.
  void BindCallbacks();
  void ReleaseCallbacks() noexcept;
  void RegisterNativeMessages();
  // The capture component, made on "ScreenCaput" when there is none yet.
  ScreenCapture& EnsureScreenCapture();
  // One token exchange, "default" or "refresh"; `secrets` are the texts its log lines must not show.
  nuvo::Routine GetAccessToken(std::string url, std::string kind, std::vector<std::string> secrets);
};
