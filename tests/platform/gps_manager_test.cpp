// GPSManager's display roads on the desktop's location source, stepped by game time (0.1 s a frame).

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/location/location_service.h"
#include "engine/ui/text.h"
#include "platform/gps_manager.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

using nuvo::LocationService;
using nuvo::LocationServiceStatus;
using Outcome = nuvo::LocationSource::Outcome;

class GPSManagerTest : public PlatformTest {
 protected:
  void TearDown() override {
    LocationService::SetSource({});
    PlatformTest::TearDown();
  }
  // Runs a GPSManager on this source for `seconds` of game time; the texts it showed at the end of
  // each frame, with the game time they first showed.
  std::vector<std::pair<double, std::string>> Run(nuvo::LocationSource source, double seconds) {
    LocationService::SetSource(source);
    nuvo::GameObject* object = nuvo::GameObject::Create("GPS");
    nuvo::Text* text = object->AddComponent<nuvo::Text>();
    object->AddComponent<GPSManager>()->txt = text;
    std::vector<std::pair<double, std::string>> shown;
    while (nuvo::Time::TimeSinceStart() < seconds) {
      Frames(1);
      if (shown.empty() || shown.back().second != text->GetText())
        shown.emplace_back(nuvo::Time::TimeSinceStart(), text->GetText());
    }
    return shown;
  }
  static std::vector<std::string> Texts(const std::vector<std::pair<double, std::string>>& shown) {
    std::vector<std::string> out;
    for (const auto& [time, text] : shown) out.push_back(text);
    return out;
  }
};

const nuvo::LocationInfo kReading{31.2304f, 121.4737f, 4.5f, 10.0f, 3.0f, 1700000000.5};
const char* kReadingText =
    "Location: rn纬度：31.2304rn经度：121.4737rn海拔：4.5rn水平精度：10rn垂直精度：3rn时间戳：1700000000.5";

TEST_F(GPSManagerTest, DisabledServiceIsNeverStarted) {
  nuvo::LocationSource source;
  source.enabledByUser = false;
  EXPECT_EQ(Texts(Run(source, 2)), (std::vector<std::string>{"位置服务不可用"}));
  EXPECT_EQ(LocationService::StartCount(), 0);
}

// Initializing>>>20 down to Initializing>>>1, one second of game time apart, then the time-out;
// the service is left running.
TEST_F(GPSManagerTest, NeverReadyCountsDownAndTimesOut) {
  nuvo::LocationSource source;
  source.outcome = Outcome::NeverReady;
  const auto shown = Run(source, 25);
  ASSERT_EQ(shown.size(), 21u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(shown[i].second, "Initializing>>>" + std::to_string(20 - i));
    if (i > 0) {
      EXPECT_NEAR(shown[i].first - shown[i - 1].first, 1.0, 1e-6);
    }
  }
  EXPECT_EQ(shown[20].second, "服务初始化超时");
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Initializing);
}

// Running at the first check: the reading at once, no countdown; the service is then stopped.
TEST_F(GPSManagerTest, RunningServiceShowsTheReadingAndStops) {
  nuvo::LocationSource source;
  source.reading = kReading;
  EXPECT_EQ(Texts(Run(source, 2)), (std::vector<std::string>{kReadingText}));
  EXPECT_EQ(LocationService::StartCount(), 1);
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
}

// Ready after three seconds: three countdown steps, then the reading.
TEST_F(GPSManagerTest, ServiceReadyAfterAFewSeconds) {
  nuvo::LocationSource source;
  source.startSeconds = 3;
  source.reading = kReading;
  EXPECT_EQ(Texts(Run(source, 6)), (std::vector<std::string>{"Initializing>>>20", "Initializing>>>19",
                                                              "Initializing>>>18", kReadingText}));
}

// A failed service: the failure text, and the service is not stopped.
TEST_F(GPSManagerTest, FailedServiceIsNotStopped) {
  nuvo::LocationSource source;
  source.outcome = Outcome::Failed;
  source.startSeconds = 1;
  EXPECT_EQ(Texts(Run(source, 3)), (std::vector<std::string>{"Initializing>>>20", "无法确定设备位置"}));
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Failed);
}

}  // namespace
}  // namespace platform_test
