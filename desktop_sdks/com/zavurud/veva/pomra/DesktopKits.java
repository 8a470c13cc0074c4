package com.zavurud.veva.pomra;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The desktop stand-in of the phone's kits (WeChat, the channels, payment, sharing, analytics).
 * Every call of SDKTool and UmengAPI is recorded with its typed arguments, and each kit answers as
 * the host's settings say, with a native message sent from the kits' own thread as a phone's kit
 * would answer from its own.
 */
public final class DesktopKits {
    private static final Map<String, String> answers = new ConcurrentHashMap<>();
    private static final List<String> calls = new ArrayList<>();
    private static final ExecutorService kitThread = Executors.newSingleThreadExecutor(task -> {
        Thread thread = new Thread(task, "desktop-kits");
        thread.setDaemon(true);
        return thread;
    });

    private DesktopKits() {}

    /** Sets one answer ("wechat_code", "channel", "throw.GetPf", "null.GetPf", ...); a null value removes it. */
    public static void set(String key, String value) {
        if (value == null) {
            answers.remove(key);
        } else {
            answers.put(key, value);
        }
    }

    /** Forgets every answer and every recorded call. */
    public static void reset() {
        answers.clear();
        synchronized (calls) {
            calls.clear();
        }
    }

    /** The calls so far, one a line: UmengAPI.pay(double 12.5, double 125.0, int 3). */
    public static String recordedCalls() {
        synchronized (calls) {
            return String.join("\n", calls);
        }
    }

    /** Records a call; throws when the settings make this method fail ("throw.<method>"). */
    static void record(String className, String method, Object... args) {
        StringBuilder line = new StringBuilder(className).append('.').append(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) line.append(", ");
            Object arg = args[i];
            if (arg instanceof String) {
                line.append("String \"").append(arg).append('"');
            } else if (arg instanceof Integer) {
                line.append("int ").append(arg);
            } else {
                line.append("double ").append(arg);
            }
        }
        line.append(')');
        synchronized (calls) {
            calls.add(line.toString());
        }
        String failure = answers.get("throw." + method);
        if (failure != null) throw new IllegalStateException(failure);
    }

    /** The configured answer, or the fallback. */
    static String answer(String key, String fallback) {
        return answers.getOrDefault(key, fallback);
    }

    /** A query's answer: null when the settings say so ("null.<method>"), else as answer() gives it. */
    static String queryAnswer(String method, String key, String fallback) {
        return answers.containsKey("null." + method) ? null : answer(key, fallback);
    }

    /** Sends the configured answer to the hub's scene object, from the kits' thread. */
    static void reply(String method, String key, String fallback) {
        String objectName = answer("object", "LoginView");
        String text = answer(key, fallback);
        kitThread.execute(() -> HostMessages.send(objectName, method, text));
    }
}
