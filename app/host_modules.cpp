#include "app/host_modules.h"

#include <utility>
#include <vector>

#include "capture/register_capture.h"
#include "components/register_components.h"
#include "diagnostics/register_diagnostics.h"
#include "engine/media/register_media.h"
#include "engine/webview/register_webview.h"
#include "framework/update_config.h"
#include "launcher/register_launcher.h"
#include "luahost/script_api.h"
#include "platform/register_platform.h"

namespace holdfasts {

nuvo::ModuleList HostModules(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen) {
  // The modules every script environment needs, then the ones the host adds above the Lua host.
  std::vector<nuvo::Module> modules = ScriptApiModules().Modules();
  // Scene
  modules.push_back(nuvo::MediaModule());
  modules.push_back(nuvo::WebViewModule());
  // Host
  modules.push_back(LauncherModule(update, std::move(screen)));
  modules.push_back(DiagnosticsModule());
  modules.push_back(CaptureModule());
  modules.push_back(PlatformModule());  // after capture: PlatformWrapper's members take its component
  modules.push_back(ComponentsModule());
  return nuvo::ModuleList(std::move(modules));
}

nuvo::ModuleList HostScriptModules() {
  // The launcher's document types would make each Launch with one; they are left out.
  static const nuvo::UpdateConfig unused;
  std::vector<nuvo::Module> modules = HostModules(unused).Modules();
  for (nuvo::Module& module : modules) module.documentTypes = nullptr;
  return nuvo::ModuleList(std::move(modules));
}

void InitialiseHostModules(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen) {
  HostModules(update, std::move(screen)).RegisterDocumentTypes();
  // The registrar keeps no document types: they refer to this host's update configuration, which
  // a host set up later in the process replaces.
  ScriptApi::AddRegistrar([] { HostScriptModules().RegisterScriptTypes(); });
}

}  // namespace holdfasts
