package com.zavurud.veva.pomra;

/**
 * The platform kits as the host calls them: login, payment, sharing, clipboard, location, channel
 * and adverts. On a desktop each method is answered by DesktopKits.
 */
public class SDKTool {
    private static final String USER_INFO = "{\"uid\":\"desktop\"}";

    public SDKTool() {}

    private static void record(String method, Object... args) {
        DesktopKits.record("SDKTool", method, args);
    }

    // Hub level: channel and video adverts.
    public static String GetAppChannel() {
        record("GetAppChannel");
        return DesktopKits.queryAnswer("GetAppChannel", "channel", "desktop");
    }

    public static void OpenVedioAdv() {
        record("OpenVedioAdv");
        DesktopKits.reply("LookVedioBack", "advert_result", "finish");
    }

    // Login: WeChat gives a code (or "cancel"), the channels their user information.
    public static void weChatLogin() {
        record("weChatLogin");
        DesktopKits.reply("GetTokenFromServer", "wechat_code", "cancel");
    }

    public static void OppoLogin() {
        record("OppoLogin");
        DesktopKits.reply("GetOppoUserInfo", "user_info", USER_INFO);
    }

    public static void OppoQuit() {
        record("OppoQuit");
    }

    public static void AliLogin() {
        record("AliLogin");
        DesktopKits.reply("GetAliUserInfo", "user_info", USER_INFO);
    }

    public static void AliQuit() {
        record("AliQuit");
    }

    public static void HuaWeiSignIn() {
        record("HuaWeiSignIn");
        DesktopKits.reply("GetHuaWeiToken", "user_info", USER_INFO);
    }

    public static void QQLogin() {
        record("QQLogin");
        DesktopKits.reply("GetYYBInfo", "user_info", USER_INFO);
    }

    public static void WXLogin() {
        record("WXLogin");
        DesktopKits.reply("GetYYBInfo", "user_info", USER_INFO);
    }

    public static void VIVOLogin() {
        record("VIVOLogin");
        DesktopKits.reply("GetVIVOUserInfo", "user_info", USER_INFO);
    }

    public static void XiaoMiLogin() {
        record("XiaoMiLogin");
        DesktopKits.reply("XiaoMiLoginBack", "user_info", USER_INFO);
    }

    // Payments: the channels without an entry point of their own answer through PayResultCallBack.
    public static void ShowPayUrl(String url) {
        record("ShowPayUrl", url);
    }

    public static void weChatPay(String data) {
        record("weChatPay", data);
        DesktopKits.reply("PayResultCallBack", "pay_result", "success");
    }

    public static void aliPay(String orderStr) {
        record("aliPay", orderStr);
        DesktopKits.reply("AliPayResultCallback", "pay_result", "success");
    }

    public static void Pay(String data) {
        record("Pay", data);
        DesktopKits.reply("PayResultCallBack", "pay_result", "success");
    }

    public static void Pay(String zoneid, String orderUrl) {
        record("Pay", zoneid, orderUrl);
        DesktopKits.reply("PayResultCallBack", "pay_result", "success");
    }

    public static void HuaWeiPay(String paramArr) {
        record("HuaWeiPay", paramArr);
        DesktopKits.reply("GetHuaWeiPayResult", "pay_result", "success");
    }

    public static void XiaoMiPay(String data) {
        record("XiaoMiPay", data);
        DesktopKits.reply("PayResultCallBack", "pay_result", "success");
    }

    public static String GetPf() {
        record("GetPf");
        return DesktopKits.queryAnswer("GetPf", "pf", "desktop");
    }

    public static String GetPfkey() {
        record("GetPfkey");
        return DesktopKits.queryAnswer("GetPfkey", "pfkey", "desktop");
    }

    // Sharing, clipboard and mini programs.
    public static void shareGameScreen(String path, int type) {
        record("shareGameScreen", path, type);
        DesktopKits.reply("ShareSuccCallBack", "share_result", "success");
    }

    public static void ShareWebUrl(String url, String title, String desc, int type) {
        record("ShareWebUrl", url, title, desc, type);
        DesktopKits.reply("ShareSuccCallBack", "share_result", "success");
    }

    public static void CopyToClipBoard(String content, int type) {
        record("CopyToClipBoard", content, type);
    }

    public static void JumpToWeChatMiniApp(String username, String path, int type) {
        record("JumpToWeChatMiniApp", username, path, type);
    }

    // Location.
    public static String GetAddInfoStr() {
        record("GetAddInfoStr");
        return DesktopKits.queryAnswer("GetAddInfoStr", "add_info", "");
    }
}
