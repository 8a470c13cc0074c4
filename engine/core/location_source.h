#pragma once
// What the desktop's location service does, and the reading it gives: a desktop has no receiver, so
// the service answers from this source (a setting, kept in the host context).

#include <cstdint>

namespace nuvo {

// One reading, as the platform gives it.
struct LocationInfo {
  float latitude = 0;
  float longitude = 0;
  float altitude = 0;
  float horizontalAccuracy = 0;
  float verticalAccuracy = 0;
  double timestamp = 0;  // seconds since 1970
};

struct LocationSource {
  enum class Outcome { Running, Failed, NeverReady };
  bool enabledByUser = true;
  Outcome outcome = Outcome::Running;
  double startSeconds = 0;  // game time spent initializing before the outcome
  LocationInfo reading;
};

}  // namespace nuvo
