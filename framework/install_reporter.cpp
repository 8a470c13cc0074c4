/*
 * Posts install reports without making the game wait, either at once or after the next scene load.
 * Both ways end in Send, which keeps the request in g_last so that Flush can give it time at exit.
 * The switch g_enabled and g_last are shared by all calls.
 */
#include "framework/install_reporter.h"

#include <memory>

#include "engine/core/scene_manager.h"
#include "engine/net/http.h"

namespace Zel_Framework {
namespace {

bool g_enabled = true;
std::shared_ptr<nuvo::HttpRequest> g_last;  // the report last sent

}  // namespace

void InstallReporter::SetEnabled(bool enabled) { g_enabled = enabled; }
bool InstallReporter::Enabled() { return g_enabled; }

std::string InstallReporter::ChannelPath(const std::string& serverBase) {
  const std::size_t scheme = serverBase.find("://");
  const std::size_t path = serverBase.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (path == std::string::npos) return {};
  std::string channel = serverBase.substr(path);
  while (!channel.empty() && channel.back() == '/') channel.pop_back();
  return channel;
}

void InstallReporter::Send(const std::string& serverBase, const holdfasts::content_format::InstallReport& report) {
  if (!g_enabled || serverBase.empty()) return;
  std::string base = serverBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  nuvo::HttpOptions options;
  nuvo::HttpTimeouts limits;
  limits.connect = std::chrono::seconds(5);
  limits.total = std::chrono::seconds(5);
  options.timeouts = limits;
  options.headers.emplace_back("Content-Type", "application/json");
  options.maxBodyBytes = 4096;
  // The request lives in the HTTP facility until it ends; nobody waits for it (but Flush at exit).
  g_last = nuvo::Http::Post(base + std::string(holdfasts::content_format::InstallReport::Path), report.ToJson(),
                            std::move(options));
}

void InstallReporter::Flush(std::chrono::milliseconds maxWait) {
  // g_last holds one request, so only the report sent last is waited for.
  if (g_last && !g_last->IsDone()) nuvo::Http::WaitFor(*g_last, maxWait);
  g_last.reset();
}

void InstallReporter::SendAfterNextScene(const std::string& serverBase, holdfasts::content_format::InstallReport report) {
  // Send tests the switch again, so turning reports off before the scene loads still stops this
  // one.
  if (!g_enabled || serverBase.empty()) return;
  // The listener must know its own id to remove itself, but the id exists only after it is added;
  // the shared int bridges that.
  auto id = std::make_shared<int>(0);
  *id = nuvo::SceneManager::Get().AddSceneLoadedListener(
      [serverBase, report = std::move(report), id](const std::string&) {
        Send(serverBase, report);
        nuvo::SceneManager::Get().RemoveSceneLoadedListener(*id);
      });
}

}  // namespace Zel_Framework
