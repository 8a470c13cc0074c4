package bridgeprobe;

/** A class the bridge cannot call: it has no no-argument constructor. */
public class NoDefaultConstructor {
    public NoDefaultConstructor(int value) {
        this.value = value;
    }

    public final int value;

    public static void call() {}
}
