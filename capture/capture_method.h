#pragma once
// How SaveScreenshot and GetScreenshot obtain the picture of the screen.

enum class CaptureMethod {
  AppCapture_Asynch = 0,         // the platform's own capture to the file, written in its own time
  AppCapture_Synch = 1,          // the platform's capture to a temporary file, loaded back at once
  ReadPixels_Asynch = 2,         // screen read-back in a routine, with a reduced copy and a thumbnail
  ReadPixels_Synch = 3,          // screen read-back at once
  RenderToTex_Asynch = 4,        // every camera into a render target, in a routine
  RenderToTex_Synch = 5,         // every camera into a render target, at once
  ReadCameraInShare_Asynch = 6,  // no behaviour of its own: saved as RenderToTex_Synch
  ReadCameraInSave_Asynch = 7,   // no behaviour of its own: saved as RenderToTex_Synch
};
