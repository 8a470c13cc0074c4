#pragma once
// Sends install reports (content_format::InstallReport) to the update server: one POST to
// "<server base>/service/report", one attempt with a 5 s limit, its answer ignored. Nothing waits for
// it: the game goes on whether the server takes it, refuses it or never answers. Off with the setting
// install_reports: false.

#include <chrono>
#include <string>

#include "framework/content_format/install_report.h"

namespace Zel_Framework {

class InstallReporter {
 public:
  // Whether reports are sent (the runner sets it from the settings; on by default).
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // Sends the report now.
  static void Send(const std::string& serverBase, const holdfasts::content_format::InstallReport& report);
  // Sends the report once the next scene has loaded: the first scene past the hand-over.
  static void SendAfterNextScene(const std::string& serverBase, holdfasts::content_format::InstallReport report);

  // At the end of a run (the runner's exit): lets a report still on its way finish, waiting at most
  // `maxWait`. A phone's game keeps running, so its report always gets its own 5 s.
  static void Flush(std::chrono::milliseconds maxWait);

  // The channel path of a server base: "/staging" for "https://update.example/staging", "" for none.
  static std::string ChannelPath(const std::string& serverBase);
};

}  // namespace Zel_Framework
