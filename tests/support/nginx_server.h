#pragma once
// Debian's nginx serving one folder on a free loopback port, as a production-style static CDN in tests.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace holdfasts::test {

// Writes an nginx configuration into its own temporary folder and runs nginx in the foreground
// (one process, no master, as the current user) on 127.0.0.1, stopped by its pid:
//
//   holdfasts::test::NginxServer nginx(folder);
//   nginx.Start();
//   auto request = nuvo::Http::Get(nginx.Url("/AssetBundles/Android/a.txt"));
class NginxServer {
 public:
  explicit NginxServer(std::filesystem::path root);
  ~NginxServer();

  // The nginx program, or empty when it is not installed.
  static std::filesystem::path Program();

  // Throws with nginx's error log when it does not come up.
  void Start();
  void Stop();

  int Port() const { return port_; }
  std::string Url(std::string_view path = {}) const;
  // nginx's error log (for a failing test's message).
  std::string ErrorLog() const;

 private:
  std::filesystem::path root_;
  TempDir work_{"nginx"};
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace holdfasts::test
