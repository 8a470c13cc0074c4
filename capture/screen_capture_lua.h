#pragma once
// Script registration of the capture component and of CaptureMethod.

// Registers once per process; later calls do nothing.
void RegisterScreenCaptureLua();
