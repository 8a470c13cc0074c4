package com.zavurud.veva.pomra;

/** An SDKTool that offers only GetPf: the other bridge methods cannot be found. */
public class SDKTool {
    public SDKTool() {}

    public static String GetPf() {
        return "partial";
    }

    /** GetAppChannel with the wrong signature: a String is documented, an int is offered. */
    public static int GetAppChannel() {
        return 7;
    }
}
