#pragma once
// Makes the capture component available to scene documents and to GameObject:AddComponent.

// "ScreenCapture" (no fields). Safe to call more than once.
void RegisterCaptureComponentTypes();
