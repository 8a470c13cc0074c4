#pragma once
// Script registration of the capture component and of CaptureMethod.

// Run by the capture module (register_capture.h).
void RegisterScreenCaptureLua();
