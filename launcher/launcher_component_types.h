#pragma once
// Makes the launcher's components available to scene documents under their type names.

#include <memory>

class PatchScreen;
namespace nuvo {
struct UpdateConfig;
}

// "UINoticeTip", "SplashScene" and "Launch" (none has document fields). A Launch is made with
// `update` (the run's update configuration, which must outlive every Launch made) and writes its
// patch screen into `screen` (each one into a screen of its own when none is given). Safe to call
// more than once; the last call holds.
void RegisterLauncherComponentTypes(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen = nullptr);
