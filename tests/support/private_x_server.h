#pragma once
// A virtual X server (Xvfb) on a free display of its own, for the window tests, as long as the
// object lives. Ready() is false when none could start (Xvfb missing or failing): the tests then
// skip with a message.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace holdfasts::test {

class PrivateXServer {
 public:
  // Xvfb's own files (the display it chose, its messages) go into `workDir`.
  explicit PrivateXServer(const std::filesystem::path& workDir, const std::string& screen = "1280x1024x24");

  bool Ready() const { return !display_.empty(); }
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace holdfasts::test
