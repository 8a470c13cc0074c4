#include "app/host_modules.h"

#include <utility>
#include <vector>

#include "capture/register_capture.h"
#include "components/register_components.h"
#include "diagnostics/register_diagnostics.h"
#include "engine/media/register_media.h"
#include "engine/webview/register_webview.h"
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

void InitialiseHostModules(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen) {
  const nuvo::ModuleList modules = HostModules(update, std::move(screen));
  modules.RegisterDocumentTypes();
  // The registrar keeps the script types only: the document types refer to this host's update
  // configuration, which a host set up later in the process replaces.
  std::vector<nuvo::Module> scripts = modules.Modules();
  for (nuvo::Module& module : scripts) module.documentTypes = nullptr;
  ScriptApi::AddRegistrar([scripts = nuvo::ModuleList(std::move(scripts))] { scripts.RegisterScriptTypes(); });
}

}  // namespace holdfasts
