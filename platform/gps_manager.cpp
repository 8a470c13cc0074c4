/*
 * Runs a routine that checks the location service is enabled, starts it, polls it once a second
 * until it is ready, then shows one reading and stops it. Each stage overwrites the label's text,
 * so only the latest one stays visible.
 */
#include "platform/gps_manager.h"

#include <charconv>
#include <cmath>

namespace {

// Plain decimals for everyday magnitudes, an exponent for the rest.
template <class F>
std::string ShortestText(F value) {
  char buffer[64];
  const F magnitude = std::fabs(value);
  // Zero is tested apart because it lies below the lower bound. 0.00001 stays "0.00001", while
  // 1e15 becomes "1e+15".
  const bool plain = magnitude == 0 || (magnitude >= F(1e-5) && magnitude < F(1e15));
  const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string GPSManager::NumberText(double value) { return ShortestText(value); }
// Kept apart from the double overload: 0.1f gives "0.1", but widened to double it would give
// "0.10000000149011612".
std::string GPSManager::NumberText(float value) { return ShortestText(value); }

std::string GPSManager::LocationText(const nuvo::LocationInfo& info) {
  return "Location: rn纬度：" + NumberText(info.latitude) + "rn经度：" + NumberText(info.longitude) + "rn海拔：" +
         NumberText(info.altitude) + "rn水平精度：" + NumberText(info.horizontalAccuracy) + "rn垂直精度：" +
         NumberText(info.verticalAccuracy) + "rn时间戳：" + NumberText(info.timestamp);
}

void GPSManager::Start() { StartRoutine(StartGPS()); }

void GPSManager::Show(const std::string& text) {
  if (nuvo::Text* label = txt.Get()) label->SetText(text);
}

nuvo::Routine GPSManager::StartGPS() {
  using nuvo::LocationService;
  using nuvo::LocationServiceStatus;
  Show("开始获取GPS信息");
  if (!LocationService::isEnabledByUser()) {
    Show("位置服务不可用");
    co_return;
  }
  Show("启动位置服务");
  LocationService::Start();
  int maxWait = 20;
  for (;;) {
    const LocationServiceStatus status = LocationService::status();
    // Counts 20 down to 1 with a one-second pause each, so a service that stays initializing times
    // out after about 20 seconds.
    if (status == LocationServiceStatus::Initializing && maxWait >= 1) {
      Show(std::string(LocationService::StatusName(status)) + ">>>" + std::to_string(maxWait));
      co_await nuvo::Seconds{1};
      --maxWait;
      continue;
    }
    if (maxWait <= 0) {
      // Also when the service became ready on the very check at which the wait ran out.
      Show("服务初始化超时");
      co_return;
    }
    if (status == LocationServiceStatus::Failed) {
      Show("无法确定设备位置");
      co_return;
    }
    break;
  }
  Show(LocationText(LocationService::lastData()));
  LocationService::Stop();
}
