package com.zavurud.veva.pomra;

/** The way back to the host: a native message to a public method of a named scene object. */
public final class HostMessages {
    private HostMessages() {}

    /** Implemented by the host, which registers it; callable from any thread. */
    public static native void send(String objectName, String method, String text);
}
