#include "engine/location/location_service.h"

#include "engine/core/host_context.h"
#include "engine/core/time.h"

namespace nuvo {
namespace {

struct ServiceState {
  bool started = false;
  double startedAt = 0;
  std::int64_t starts = 0;
};

ServiceState& State() {
  static ServiceState state;
  return state;
}

}  // namespace

bool LocationService::isEnabledByUser() { return Source().enabledByUser; }

LocationServiceStatus LocationService::status() {
  const ServiceState& s = State();
  const LocationSource& source = Source();
  if (!s.started) return LocationServiceStatus::Stopped;
  if (source.outcome == LocationSource::Outcome::NeverReady || Time::TimeSinceStart() - s.startedAt < source.startSeconds)
    return LocationServiceStatus::Initializing;
  return source.outcome == LocationSource::Outcome::Failed ? LocationServiceStatus::Failed
                                                           : LocationServiceStatus::Running;
}

LocationInfo LocationService::lastData() {
  return status() == LocationServiceStatus::Running ? Source().reading : LocationInfo{};
}

void LocationService::Start() {
  ServiceState& s = State();
  if (s.started) return;
  s.started = true;
  s.startedAt = Time::TimeSinceStart();
  ++s.starts;
}

void LocationService::Stop() { State().started = false; }

// The location service is the device's, all static (the platform's GpsManager and the scripts reach
// it without an object that could carry the configuration): the desktop's source is the installed
// host context's, which the runner fills from the "location" settings.
void LocationService::SetSource(LocationSource source) {
  ServiceState& s = State();
  HostContext::Current().location = source;
  s.started = false;
  s.starts = 0;
}

const LocationSource& LocationService::Source() { return HostContext::Current().location; }

std::int64_t LocationService::StartCount() { return State().starts; }

const char* LocationService::StatusName(LocationServiceStatus status) {
  switch (status) {
    case LocationServiceStatus::Stopped: return "Stopped";
    case LocationServiceStatus::Initializing: return "Initializing";
    case LocationServiceStatus::Running: return "Running";
    case LocationServiceStatus::Failed: return "Failed";
  }
  return "Unknown";
}

}  // namespace nuvo
