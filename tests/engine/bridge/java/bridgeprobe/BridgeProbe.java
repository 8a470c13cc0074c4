package bridgeprobe;

/** What the bridge tests call: texts echoed and described, exceptions, messages from threads. */
public class BridgeProbe {
    public BridgeProbe() {}

    public static native void send(String objectName, String method, String text);

    public static String echo(String text) {
        return text;
    }

    /** The text's code points as Java sees them: "U+4E2D U+1F600". */
    public static String codePoints(String text) {
        StringBuilder out = new StringBuilder();
        text.codePoints().forEach(cp -> {
            if (out.length() > 0) out.append(' ');
            out.append(String.format("U+%04X", cp));
        });
        return out.toString();
    }

    /** Chinese text and an emoji made from code points on the Java side. */
    public static String madeInJava() {
        return "\u4e2d\u6587" + new String(Character.toChars(0x1F600));
    }

    public static String nothing() {
        return null;
    }

    public static void fail(String message) {
        throw new IllegalArgumentException(message);
    }

    /** Sends `count` messages "0", "1", ... from a new Java thread and waits for it. */
    public static void sendFromThread(String objectName, String method, int count) throws InterruptedException {
        Thread thread = new Thread(() -> {
            for (int i = 0; i < count; ++i) send(objectName, method, i == 0 ? madeInJava() : Integer.toString(i));
        });
        thread.start();
        thread.join();
    }
}
