// 16 looping sources through AudioSource on SDL's dummy driver for SECONDS (default 3) of real
// time; prints the process's CPU time over the playing span as a share of one core. The clips are
// the same 440 Hz tones bench_audio_peer plays.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

nuvo::Bytes ToneWav(double seconds, double frequency) {
  const auto frames = static_cast<std::uint32_t>(seconds * 48000);
  nuvo::Bytes out;
  const auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto text = [&out](const char* s) { out.insert(out.end(), s, s + 4); };
  text("RIFF"); put(36 + frames * 4, 4); text("WAVE"); text("fmt "); put(16, 4); put(1, 2); put(2, 2);
  put(48000, 4); put(48000 * 4, 4); put(4, 2); put(16, 2); text("data"); put(frames * 4, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(4000 * std::sin(2 * M_PI * frequency * i / 48000.0)));
    put(s, 2);
    put(s, 2);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  nuvo::Log::SetConsole(false);
  std::vector<std::unique_ptr<nuvo::AudioClip>> clips;
  std::vector<nuvo::AudioSource*> sources;
  for (int i = 0; i < 16; ++i) {
    clips.push_back(std::make_unique<nuvo::AudioClip>("tone", ToneWav(1.0, 220.0 + 20 * i)));
    auto* source = nuvo::GameObject::Create("Source")->AddComponent<nuvo::AudioSource>();
    source->SetClip(clips.back().get());
    source->SetLoop(true);
    source->SetVolume(0.5f);
    sources.push_back(source);
  }
  for (auto* s : sources) s->Play();  // the device opens and every clip decodes here
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  // The host's frames: each source polled 60 times a second, as the frame loop would.
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
    for (auto* s : sources) s->Update();
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int playing = 0;
  for (auto* s : sources) playing += s->isPlaying() ? 1 : 0;
  std::printf("host: %d sources playing, %.3f%% of one core over %.1f s\n", playing, 100 * (CpuSeconds() - cpuStart) / wall, wall);
  return playing == 16 ? 0 : 1;
}
