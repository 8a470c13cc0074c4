/*
 * Keeps the global volume and pause in file variables and passes each change to the sound device,
 * so reading them never opens it.
 */
#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"

namespace nuvo {
namespace {

float g_volume = 1;
bool g_paused = false;

}  // namespace

float AudioListener::volume() { return g_volume; }

void AudioListener::SetVolume(float volume) {
  // NaN is sorted out first because std::clamp would let it through.
  g_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (AudioDevice* device = AudioDevice::Get()) device->SetMasterVolume(g_volume);
}

bool AudioListener::pause() { return g_paused; }

void AudioListener::SetPause(bool paused) {
  g_paused = paused;
  if (AudioDevice* device = AudioDevice::Get()) device->PauseAll(paused);
}

}  // namespace nuvo
