#pragma once
// This install's id (content_format::InstallId): read from "install-id" in the writable data folder,
// or made on the first run and written there (through a temporary file and a rename). It is sent
// with the version request, so a staged rollout reaches the same installs on every start, and with
// install reports; nothing else identifies the player.

#include <string>

namespace Zel_Framework {

class InstallIdentity {
 public:
  static constexpr const char* FileName = "install-id";

  // The id; made and stored when the folder has none (or an unreadable or malformed one). Empty, with
  // one warning line, when no id can be made or stored: the start goes on without one.
  static std::string Get();
};

}  // namespace Zel_Framework
