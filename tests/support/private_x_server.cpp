/*
 * Starts Xvfb with its standard output sent to a file and polls that file for the display number;
 * display_ stays empty on failure, which is what Ready() reports.
 */
#include "tests/support/private_x_server.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace holdfasts::test {

PrivateXServer::PrivateXServer(const std::filesystem::path& workDir, const std::string& screen) {
  const std::filesystem::path chosen = workDir / "xvfb-display.txt";
  if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
  try {
    // -displayfd: Xvfb picks a free display itself and writes its number once it takes connections.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen},
        chosen, workDir / "xvfb.err");
  } catch (const std::exception&) {
    return;
  }
  for (int i = 0; i < 200 && server_->Running(); ++i) {
    std::ifstream in(chosen);
    std::string number;
    // A line cut off by the end of the file has no newline yet and may be half a number, such as
    // "1" of "12", so it is read again.
    if (std::getline(in, number) && !in.eof() && !number.empty()) {
      display_ = ":" + number;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace holdfasts::test
