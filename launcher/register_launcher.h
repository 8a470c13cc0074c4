#pragma once
// The launcher module (engine/core/module.h): the "UINoticeTip", "SplashScene" and "Launch"
// document types and the members scripts call on the launcher.

#include <memory>

#include "engine/core/module.h"

class PatchScreen;
namespace nuvo {
struct UpdateConfig;
}

// A Launch the scenes make is made with `update` (the run's update configuration, which must
// outlive every Launch made) and writes its patch screen into `screen` (each one into a screen of
// its own when none is given).
nuvo::Module LauncherModule(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen = nullptr);
