/*
 * Plays one main clip and any number of overlapping one-shots through the sound device,
 * remembering each by the voice the device returned. A play decodes the clip, takes samples
 * resampled for the pitch, and holds them by shared pointer while the mixer may read them. Update
 * forgets finished voices and lets go of their samples. Disabling, destroying or destructing the
 * source stops everything it started.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"

namespace nuvo {
namespace {

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The clip's samples, decoded on first use; null when there is no output or the clip cannot play.
std::shared_ptr<DecodedAudio> SamplesOf(AudioClip* clip, AudioDevice*& device) {
  // A null clip returns before the device is asked for, so it never opens the sound output.
  if (clip == nullptr) return nullptr;
  device = AudioDevice::Get();
  if (device == nullptr || !device->Decode(*clip)) return nullptr;
  return clip->Decoded();
}

}  // namespace

AudioSource::~AudioSource() { StopAll(); }

void AudioSource::SetClip(AudioClip* clip) {
  // Setting the same clip again leaves its sound running; another clip ends the current play and
  // the one-shots too.
  if (clip != clip_.Get()) Stop();
  clip_ = clip;
}

void AudioSource::SetVolume(float volume) {
  volume_ = Clamp01(volume);
  // The device is looked up just while a voice is held, so setting the volume beforehand does not
  // open it. One-shots keep the volume they began with.
  if (AudioDevice* device = voice_ >= 0 ? AudioDevice::Get() : nullptr) device->SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) { pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.1f, 4.0f) : 1.0f; }

void AudioSource::Play() {
  Stop();
  AudioDevice* device = nullptr;
  std::shared_ptr<DecodedAudio> samples = SamplesOf(clip_.Get(), device);
  if (!samples) return;
  playing_ = device->Pitched(samples, pitch_);
  playedPitch_ = pitch_;
  // Taken from the unpitched samples, because time() counts in the clip's own seconds.
  clipSeconds_ = samples->seconds;
  voice_ = device->Play(playing_, loop_ ? -1 : 0, volume_);
  if (voice_ < 0) playing_.reset();
}

void AudioSource::Stop() {
  // The channel is halted before the samples are released below, since the mixer's thread reads
  // them while it plays.
  if (voice_ >= 0)
    if (AudioDevice* device = AudioDevice::Get()) device->Stop(voice_);
  voice_ = -1;
  paused_ = false;
  playing_.reset();
  for (const OneShot& shot : oneShots_)
    if (AudioDevice* device = AudioDevice::Get()) device->Stop(shot.voice);
  oneShots_.clear();
}

void AudioSource::StopAll() { Stop(); }

void AudioSource::Pause() {
  if (voice_ < 0 || paused_) return;
  if (AudioDevice* device = AudioDevice::Get()) device->Pause(voice_);
  paused_ = true;
}

void AudioSource::UnPause() {
  if (voice_ < 0 || !paused_) return;
  if (AudioDevice* device = AudioDevice::Get()) device->Resume(voice_);
  paused_ = false;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
  AudioDevice* device = nullptr;
  std::shared_ptr<DecodedAudio> samples = SamplesOf(clip, device);
  if (!samples) return;
  std::shared_ptr<DecodedAudio> pitched = device->Pitched(samples, pitch_);
  // With a volume of 0.5 and a scale of 0.5 the shot starts at 0.25.
  const AudioDevice::Voice voice = device->Play(pitched, 0, volume_ * Clamp01(volumeScale));
  if (voice >= 0) oneShots_.push_back({voice, std::move(pitched)});
}

bool AudioSource::isPlaying() const {
  if (voice_ < 0 || paused_) return false;
  AudioDevice* device = AudioDevice::Get();
  return device != nullptr && device->Playing(voice_);
}

float AudioSource::time() const {
  if (voice_ < 0) return 0;
  AudioDevice* device = AudioDevice::Get();
  if (device == nullptr) return 0;
  // The device counts seconds of output: 3 of them at pitch 2 cover 6 seconds of clip. For a
  // 4-second clip that gives 2 when looping and 4 when not.
  double seconds = device->SecondsPlayed(voice_) * playedPitch_;
  if (clipSeconds_ > 0) seconds = loop_ ? std::fmod(seconds, clipSeconds_) : std::min(seconds, clipSeconds_);
  return static_cast<float>(seconds);
}

void AudioSource::Update() {
  AudioDevice* device = (voice_ >= 0 || !oneShots_.empty()) ? AudioDevice::Get() : nullptr;
  if (device == nullptr) return;
  // Forget plays the mixer finished (their samples may be freed now).
  if (voice_ >= 0 && !paused_ && !device->Playing(voice_)) {
    voice_ = -1;
    playing_.reset();
  }
  std::erase_if(oneShots_, [device](const OneShot& shot) { return !device->Playing(shot.voice); });
}

void AudioSource::Start() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace nuvo
