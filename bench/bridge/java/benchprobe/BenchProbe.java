package benchprobe;

/** What the bridge benchmark calls: methods that do nothing, so the bridge's own cost shows. */
public class BenchProbe {
    public BenchProbe() {}

    public static void pay(double money, double coin, int source) {}

    public static String echo(String text) {
        return text;
    }

    /** The JDK launcher's baseline: a JVM started, this class loaded and run, nothing else. */
    public static void main(String[] args) {
        echo("");
    }
}
