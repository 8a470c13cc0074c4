package com.zavurud.veva.pomra;

/** Umeng analytics as the host calls it; on a desktop each event is only recorded by DesktopKits. */
public class UmengAPI {
    public UmengAPI() {}

    private static void record(String method, Object... args) {
        DesktopKits.record("UmengAPI", method, args);
    }

    public static void onEvent(String eventId, String label) {
        record("onEvent", eventId, label);
    }

    public static void onEventObject(String eventId, String arr) {
        record("onEventObject", eventId, arr);
    }

    public static void setFirstLaunchEvent(String eventIdList) {
        record("setFirstLaunchEvent", eventIdList);
    }

    public static void startLevelIOS(String level) {
        record("startLevelIOS", level);
    }

    public static void failLevel(String level) {
        record("failLevel", level);
    }

    public static void finishLevel(String level) {
        record("finishLevel", level);
    }

    public static void buy(String item, int number, double price) {
        record("buy", item, number, price);
    }

    public static void pay(double money, double coin, int source) {
        record("pay", money, coin, source);
    }

    public static void use(String item, int number, double price) {
        record("use", item, number, price);
    }

    public static void bonus(double coin, int trigger) {
        record("bonus", coin, trigger);
    }
}
