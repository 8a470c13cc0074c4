/*
 * Registers the scene component types: two by type alone, and "Launch" through a factory that
 * keeps `update` by reference and passes the same `screen` pointer each time.
 */
#include "launcher/launcher_component_types.h"

#include "engine/core/component_types.h"
#include "launcher/launch.h"
#include "launcher/splash_scene.h"
#include "launcher/ui_notice_tip.h"

void RegisterLauncherComponentTypes(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen) {
  nuvo::ComponentTypes::Register<UINoticeTip>("UINoticeTip");
  nuvo::ComponentTypes::Register<SplashScene>("SplashScene");
  nuvo::ComponentTypes::Register("Launch", [&update, screen] { return std::make_unique<Launch>(update, screen); });
}
