#pragma once
// Makes the launcher's components available to scene documents under their type names.

// "UINoticeTip" and "SplashScene" (neither has document fields). Safe to call more than once.
void RegisterLauncherComponentTypes();
