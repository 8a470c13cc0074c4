#pragma once
// The sound output: SDL2 with SDL2_mixer, loaded with dlopen and opened the first time something
// plays or decodes a clip, so a run without sound pays nothing for either library. 48 kHz stereo,
// 16-bit. Runs without a window use SDL's dummy driver (it paces playback like a sound card but
// plays nothing) unless SDL_AUDIODRIVER names another; a run with a window asks for the system's
// output and falls back to the dummy driver when there is none.
//
// Every call is on the main thread; the mixer's own thread only counts what each channel played.

#include <cstdint>
#include <memory>
#include <string>

namespace nuvo {

class AudioClip;
struct DecodedAudio;

class AudioDevice {
 public:
  // The device, opened on first use; null when the libraries or the device cannot be had (one
  // error line, the first time; later calls return null at once).
  static AudioDevice* Get();
  // Before first use: ask for the system's output instead of the dummy driver (the runner does
  // so for a window).
  static void UseSystemOutput(bool on);
  // Closes the device and unloads nothing (the libraries stay mapped); a later Get opens it again.
  static void Close();

  // Decodes the clip into the device's format once; false (one error line naming the clip, and
  // the clip marked as failed so later plays stay silent without another line) when it cannot.
  bool Decode(AudioClip& clip);
  // A copy of the samples resampled for `pitch` (playback speed: 2 is an octave up), or the
  // samples themselves at pitch 1.
  std::shared_ptr<DecodedAudio> Pitched(const std::shared_ptr<DecodedAudio>& samples, float pitch);

  // One play of some samples on a channel. A voice names its play only: once the mixer finished
  // it and another play took the channel, calls with the old voice do nothing.
  using Voice = std::int64_t;
  static constexpr Voice kNoVoice = -1;

  // Starts the samples on a free channel; `loops` -1 repeats for ever. kNoVoice when none is free.
  Voice Play(const std::shared_ptr<DecodedAudio>& samples, int loops, float volume);
  void Stop(Voice voice);
  void Pause(Voice voice);
  void Resume(Voice voice);
  // True while the voice plays or is paused.
  bool Playing(Voice voice) const;
  void SetVolume(Voice voice, float volume);
  // Seconds of the samples the voice has played (past their end when looping).
  double SecondsPlayed(Voice voice) const;

  // Channels playing now (paused ones included), own plays and others alike.
  int PlayingVoices() const;

  // The listener: the volume of everything (0 to 1) and a pause of everything.
  void SetMasterVolume(float volume);
  void PauseAll(bool paused);

  int Frequency() const { return frequency_; }
  int Channels() const { return channels_; }
  // The driver in use ("dummy", "pulseaudio", ...).
  std::string Driver() const;

  ~AudioDevice();

 private:
  AudioDevice() = default;
  bool Open(std::string* error);

  int frequency_ = 48000;
  int channels_ = 2;
  int mixChannels_ = 0;
};

// Decoded samples in the device's format, freed through the mixer.
struct DecodedAudio {
  void* chunk = nullptr;      // the mixer's chunk
  std::uint8_t* owned = nullptr;  // samples this program allocated (a pitched copy), or null
  std::uint32_t bytes = 0;
  double seconds = 0;
  ~DecodedAudio();
};

}  // namespace nuvo
