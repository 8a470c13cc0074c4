#pragma once
// The device's location service: whether the user allows it, its state once started (stopped,
// initializing, running, failed) and the last reading. A desktop has no receiver, so the service
// answers from the host context's location source (a setting): disabled, never ready, failing after
// its start-up time, or a fixed reading after it. Start-up time is game time, so a test steps it by frames.

#include <cstdint>

#include "engine/core/location_source.h"

namespace nuvo {

enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

class LocationService {
 public:
  static bool isEnabledByUser();
  static LocationServiceStatus status();
  static LocationInfo lastData();
  // Turns the service on with the platform's default accuracy and update distance.
  static void Start();
  static void Stop();

  // The desktop source: a view onto the installed host context's `location`; setting it stops the
  // service.
  static void SetSource(LocationSource source);
  static const LocationSource& Source();
  // Starts since the source was set (tests read whether the service was ever started).
  static std::int64_t StartCount();
  // "Stopped", "Initializing", "Running", "Failed".
  static const char* StatusName(LocationServiceStatus status);
};

}  // namespace nuvo
