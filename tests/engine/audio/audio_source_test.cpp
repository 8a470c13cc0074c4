#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/io/files.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace nuvo {
namespace {

using Clock = std::chrono::steady_clock;

// A mono 16-bit WAV file of a 440 Hz tone at 48 kHz.
Bytes ToneWav(double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * 48000);
  Bytes out;
  const auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto put16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto text = [&out](const char* s) { out.insert(out.end(), s, s + 4); };
  text("RIFF");
  put32(36 + frames * 2);
  text("WAVE");
  text("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(48000);
  put32(48000 * 2);
  put16(2);
  put16(16);
  text("data");
  put32(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i)
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 48000.0))));
  return out;
}

class AudioSourceTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    object = GameObject::Create("Speaker");
    source = object->AddComponent<AudioSource>();
    clip = std::make_unique<AudioClip>("tone", ToneWav(0.3));
  }
  void TearDown() override {
    source = nullptr;
    EngineTest::TearDown();
  }
  // Runs the source's frame updates for a while of real time (the mixer plays in real time).
  void PlayFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
      source->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  GameObject* object = nullptr;
  AudioSource* source = nullptr;
  std::unique_ptr<AudioClip> clip;
};

// A played clip's time advances with the mixer and the clip stops by itself at its end, no sooner
// than its length (the dummy driver plays in real time; a loaded machine only makes it later).
TEST_F(AudioSourceTest, PlayedClipAdvancesAndStopsAtItsEnd) {
  ASSERT_NE(AudioDevice::Get(), nullptr);
  EXPECT_EQ(AudioDevice::Get()->Driver(), "dummy");
  source->SetClip(clip.get());
  const auto start = Clock::now();
  source->Play();
  float last = 0;
  bool advanced = false;
  while (source->isPlaying() && Clock::now() - start < std::chrono::seconds(5)) {
    const float now = source->time();
    EXPECT_GE(now, last);
    EXPECT_LE(now, 0.3f);
    advanced = advanced || (now > 0 && now < 0.3f);
    last = now;
    PlayFor(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(advanced);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  source->Update();
  EXPECT_EQ(source->time(), 0);
  EXPECT_EQ(CountLines(LogType::Error), 0);
}

// A looping clip wraps its time back to the start and keeps playing past its length; Stop ends it.
TEST_F(AudioSourceTest, LoopWrapsUntilStopped) {
  source->SetClip(clip.get());
  source->SetLoop(true);
  source->Play();
  const auto start = Clock::now();
  float last = 0;
  bool wrapped = false;
  while (!wrapped && Clock::now() - start < std::chrono::seconds(5)) {
    PlayFor(std::chrono::milliseconds(10));
    const float now = source->time();
    EXPECT_LT(now, 0.3f);
    wrapped = now < last;
    last = now;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

// One-shots play over the source's clip on voices of their own; pausing holds the clip.
TEST_F(AudioSourceTest, OneShotsOverlapAndPauseHolds) {
  AudioDevice* device = AudioDevice::Get();
  ASSERT_NE(device, nullptr);
  source->SetClip(clip.get());
  source->Play();
  source->PlayOneShot(clip.get());
  source->PlayOneShot(clip.get(), 0.5f);
  EXPECT_EQ(device->PlayingVoices(), 3);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  const float held = source->time();
  PlayFor(std::chrono::milliseconds(100));
  EXPECT_EQ(source->time(), held);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_EQ(device->PlayingVoices(), 0);
}

// A damaged or unsupported clip is one error line and silence, however often it is played.
TEST_F(AudioSourceTest, DamagedClipsAreSilent) {
  Bytes damaged = ToneWav(0.1);
  damaged.resize(30);  // the header cut short
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {{"cut", damaged}, {"mp3", Bytes{'I', 'D', '3', 3, 0, 0}}, {"empty", Bytes{}}};
  for (const auto& c : cases) {
    lines.clear();
    AudioClip bad(c.name, c.bytes);
    source->SetClip(&bad);
    source->Play();
    source->Play();
    source->PlayOneShot(&bad);
    EXPECT_FALSE(source->isPlaying()) << c.name;
    EXPECT_EQ(CountLines(LogType::Error), 1) << c.name;
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().second.find(std::string("AudioClip ") + c.name + ": cannot play it"), std::string::npos)
        << lines.front().second;
    source->SetClip(nullptr);
  }
}

// A clip stored in a bundle loads as an AudioClip and plays; an Ogg Vorbis file decodes too.
TEST_F(AudioSourceTest, BundleClipsOfBothKindsPlay) {
  holdfasts::test::TempDir dir("audio");
  holdfasts::test::ChildProcess ffmpeg({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                        "sine=frequency=440:duration=0.3", "-c:a", "libvorbis",
                                        (dir / "tone.ogg").string()},
                                       {}, dir / "ffmpeg.txt");
  ASSERT_EQ(ffmpeg.Wait(std::chrono::seconds(60)), 0);
  const std::optional<Bytes> ogg = Files::ReadAllBytes(dir / "tone.ogg");
  ASSERT_TRUE(ogg);
  AssetBundleWriter writer("sounds.assetbundle");
  ASSERT_TRUE(writer.AddAudioClip("Assets/Sounds/tone.wav", ToneWav(0.3)));
  ASSERT_TRUE(writer.AddAudioClip("Assets/Sounds/tone.ogg", *ogg));
  std::optional<Bytes> built = writer.Build();
  ASSERT_TRUE(built);
  std::unique_ptr<AssetBundle> bundle = AssetBundle::LoadFromMemory(std::move(*built));
  ASSERT_NE(bundle, nullptr);
  for (const char* path : {"Assets/Sounds/tone.wav", "Assets/Sounds/tone.ogg"}) {
    AudioClip* loaded = bundle->LoadAsset<AudioClip>(path);
    ASSERT_NE(loaded, nullptr) << path;
    source->SetClip(loaded);
    source->Play();
    EXPECT_TRUE(source->isPlaying()) << path;
    ASSERT_TRUE(loaded->Decoded());
    EXPECT_NEAR(loaded->Decoded()->seconds, 0.3, 0.02) << path;
    source->Stop();
  }
  source->SetClip(nullptr);
  EXPECT_EQ(CountLines(LogType::Error), 0);
}

}  // namespace
}  // namespace nuvo
