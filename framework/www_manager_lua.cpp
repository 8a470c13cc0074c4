// Script registration of Zel_Framework.WWWManager and Zel_Framework.DownloadStatus.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/application.h"
#include "engine/io/script_path_guard.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/lua/lua_env.h"
#include "engine/net/http_request.h"
#include "framework/download_status.h"
#include "framework/framework_lua.h"
#include "framework/game_utility.h"
#include "framework/www_manager.h"

namespace Zel_Framework {

void RegisterWWWManagerLua() {
  nuvo::LuaEnum<DownloadStatus>("Zel_Framework.DownloadStatus")
      .Value("Done", DownloadStatus::Done)
      .Value("Failed", DownloadStatus::Failed);
  nuvo::LuaClass<WWWManager> cls("Zel_Framework.WWWManager");
  cls.Base<nuvo::Behaviour>();

  // Callbacks and delays may be left out or nil, as the host's own callers may leave them out.
  // A script's transfers fetch http and https only (the failure names the scheme), and a
  // background download's file stays inside the writable data folder (nuvo::ScriptPathGuard):
  // a refused one calls back Failed on the next frame and fetches nothing.
  // A script receives the finished request as a shared handle: it stays valid as long as the
  // script keeps it, instead of dangling after the callback.
  using RequestCallback = std::function<void(std::shared_ptr<nuvo::HttpRequest>)>;
  using StatusCallback = std::function<void(DownloadStatus)>;
  // The script's handle owns the bundle (the resource manager can share it later).
  using BundleCallback = std::function<void(std::shared_ptr<nuvo::AssetBundle>)>;
  cls.StaticProperty("Instance", &WWWManager::Instance)
      .Method("Download",
              [](WWWManager& self, const std::string& url, std::optional<RequestCallback> done,
                 std::optional<float> delay) {
                WWWManager::DownloadCallback hostDone;
                if (done && *done)
                  hostDone = [done = std::move(*done)](nuvo::HttpRequest* request) {
                    done(request != nullptr ? request->shared_from_this() : nullptr);
                  };
                self.Download(url, std::move(hostDone), delay.value_or(0), 0, true);
              })
      .Method("BackgroupDownload",
              [](WWWManager& self, const std::string& url, const std::string& path,
                 std::optional<StatusCallback> done, std::optional<float> delay) {
                StatusCallback callback = done.value_or(StatusCallback());
                const std::string target =
                    GameUtility::CombineToNuvoPath(nuvo::Application::WritableDataPath(), path);
                if (!nuvo::ScriptPathGuard::Allows("BackgroupDownload", target,
                                                   nuvo::ScriptPathGuard::Access::Write)) {
                  self.CallNextFrame([callback = std::move(callback)] {
                    if (callback) callback(DownloadStatus::Failed);
                  });
                  return;
                }
                self.BackgroupDownload(url, path, std::move(callback), delay.value_or(0), 0, true);
              })
      .Method("GetAssetBundle",
              [](WWWManager& self, const std::string& url, BundleCallback done) {
                self.GetAssetBundle(
                    url,
                    [done = std::move(done)](std::unique_ptr<nuvo::AssetBundle> bundle) {
                      done(std::shared_ptr<nuvo::AssetBundle>(std::move(bundle)));
                    },
                    true);
              })
      .Method("GetProcess", &WWWManager::GetProcess);
}

}  // namespace Zel_Framework
