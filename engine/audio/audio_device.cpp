#include "engine/audio/audio_device.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/assets/audio_clip.h"
#include "engine/audio/mixer_functions.h"
#include "engine/core/log.h"

namespace nuvo {
namespace {

constexpr int kMaxChannels = 256;
constexpr int kFirstChannels = 32;

struct DeviceState {
  const MixerFunctions* api = nullptr;  // set once the libraries are loaded
  bool failed = false;   // the libraries or the device could not be had: no more tries
  bool open = false;
  bool systemOutput = false;
  bool pausedAll = false;  // the listener's pause: new plays start paused too
  std::unique_ptr<AudioDevice> device;
  // Bytes each channel has mixed since its Play, counted on the mixer's thread.
  std::array<std::atomic<std::uint64_t>, kMaxChannels> mixed{};
  // Plays started on each channel, so an old voice is told from the channel's current one.
  std::array<std::int64_t, kMaxChannels> plays{};
};

// Never destroyed: clips freed late at exit still reach the mixer through it.
DeviceState& State() {
  static DeviceState* state = new DeviceState();
  return *state;
}

// Starts SDL's sound with the driver SDL_AUDIODRIVER names and opens the mixer on it; the reason on failure.
std::string OpenOutput(const MixerFunctions& api) {
  if (api.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("SDL audio: ") + api.SDL_GetError();
  api.Mix_Init(MIX_INIT_OGG);
  if (api.Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
    std::string reason = std::string("cannot open the sound device: ") + api.SDL_GetError();
    api.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
  }
  return {};
}

// Runs on the mixer's thread for each channel's share of every mixed buffer.
void CountMixed(int channel, void*, int len, void*) {
  if (channel >= 0 && channel < kMaxChannels && len > 0)
    State().mixed[static_cast<std::size_t>(channel)].fetch_add(static_cast<std::uint64_t>(len), std::memory_order_relaxed);
}

int ToMixerVolume(float volume) {
  if (!std::isfinite(volume)) return 0;
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The channel a voice plays on while it is the channel's current play; -1 otherwise.
int ChannelOf(AudioDevice::Voice voice) {
  if (voice < 0) return -1;
  const auto channel = static_cast<int>(voice % kMaxChannels);
  return State().plays[static_cast<std::size_t>(channel)] == voice / kMaxChannels ? channel : -1;
}

}  // namespace

DecodedAudio::~DecodedAudio() {
  DeviceState& state = State();
  if (chunk != nullptr && state.api != nullptr) state.api->Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
  std::free(owned);
}

AudioDevice* AudioDevice::Get() {
  DeviceState& state = State();
  if (state.open) return state.device.get();
  if (state.failed) return nullptr;
  std::string error;
  if (!state.device) state.device.reset(new AudioDevice());
  if (!state.device->Open(&error)) {
    state.failed = true;
    state.device.reset();
    Log::Error("Audio: no sound output: " + error + "; clips play silently");
    return nullptr;
  }
  state.open = true;
  return state.device.get();
}

void AudioDevice::UseSystemOutput(bool on) { State().systemOutput = on; }

bool AudioDevice::Open(std::string* error) {
  DeviceState& state = State();
  if (state.api == nullptr) {
    state.api = MixerFunctions::Load(error);
    if (state.api == nullptr) return false;
  }
  const MixerFunctions& api = *state.api;
  // The dummy driver unless a window asked for the system's output or the user named a driver. A
  // system output that cannot be had (no sound card, no sound server) falls back to the dummy
  // driver, so the game's timing of sounds stays as on a phone.
  const bool driverNamed = std::getenv("SDL_AUDIODRIVER") != nullptr;
  if (!driverNamed && !state.systemOutput) setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string failure = OpenOutput(api);
  if (!failure.empty() && !driverNamed && state.systemOutput) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    failure = OpenOutput(api);
  }
  if (!failure.empty()) {
    *error = failure;
    return false;
  }
  // The mixer marks a paused channel with the time of the pause, so a pause in SDL's first
  // millisecond (time 0) would not hold: let that millisecond pass.
  while (api.SDL_GetTicks() == 0) api.SDL_Delay(1);
  Uint16 format = 0;
  api.Mix_QuerySpec(&frequency_, &format, &channels_);
  mixChannels_ = api.Mix_AllocateChannels(kFirstChannels);
  return true;
}

void AudioDevice::Close() {
  DeviceState& state = State();
  if (!state.open) return;
  state.api->Mix_CloseAudio();
  state.api->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  state.open = false;
  state.device.reset();
}

AudioDevice::~AudioDevice() = default;

std::string AudioDevice::Driver() const {
  const char* name = State().api->SDL_GetCurrentAudioDriver();
  return name != nullptr ? name : "";
}

bool AudioDevice::Decode(AudioClip& clip) {
  if (clip.Decoded()) return true;
  if (clip.DecodeFailed()) return false;
  const MixerFunctions& api = *State().api;
  const auto fail = [&](const std::string& reason) {
    clip.SetDecodeFailed();
    Log::Error("AudioClip " + clip.Name() + ": cannot play it: " + reason);
    return false;
  };
  if (clip.Kind().empty()) return fail("not a WAV or Ogg Vorbis file");
  if (clip.Encoded().size() > static_cast<std::size_t>(INT32_MAX)) return fail("the file is too large");
  SDL_RWops* source = api.SDL_RWFromConstMem(clip.Encoded().data(), static_cast<int>(clip.Encoded().size()));
  if (source == nullptr) return fail(api.SDL_GetError());
  Mix_Chunk* chunk = api.Mix_LoadWAV_RW(source, 1);
  if (chunk == nullptr) return fail(api.SDL_GetError());
  auto decoded = std::make_shared<DecodedAudio>();
  decoded->chunk = chunk;
  decoded->bytes = chunk->alen;
  decoded->seconds = static_cast<double>(chunk->alen) / (2.0 * channels_ * frequency_);
  clip.SetDecoded(std::move(decoded));
  return true;
}

std::shared_ptr<DecodedAudio> AudioDevice::Pitched(const std::shared_ptr<DecodedAudio>& samples, float pitch) {
  if (!samples || !std::isfinite(pitch) || pitch <= 0 || std::fabs(pitch - 1.0f) < 1e-4f) return samples;
  const auto* chunk = static_cast<const Mix_Chunk*>(samples->chunk);
  const std::size_t channels = static_cast<std::size_t>(channels_);
  const std::size_t frames = chunk->alen / (2 * channels);
  const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / pitch));
  if (outFrames == 0 || frames == 0) return samples;
  auto* out = static_cast<std::int16_t*>(std::malloc(outFrames * channels * 2));
  if (out == nullptr) return samples;
  const auto* in = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  // Linear interpolation between neighbouring frames: enough for effects' pitch changes.
  for (std::size_t f = 0; f < outFrames; ++f) {
    const double at = static_cast<double>(f) * pitch;
    const auto i = static_cast<std::size_t>(at);
    const double w = at - static_cast<double>(i);
    const std::size_t j = std::min(i + 1, frames - 1);
    for (std::size_t c = 0; c < channels; ++c)
      out[f * channels + c] = static_cast<std::int16_t>(std::lround(in[i * channels + c] * (1 - w) + in[j * channels + c] * w));
  }
  const auto bytes = static_cast<Uint32>(outFrames * channels * 2);
  Mix_Chunk* pitched = State().api->Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), bytes);
  if (pitched == nullptr) {
    std::free(out);
    return samples;
  }
  auto result = std::make_shared<DecodedAudio>();
  result->chunk = pitched;
  result->owned = reinterpret_cast<std::uint8_t*>(out);
  result->bytes = bytes;
  result->seconds = samples->seconds;  // in the clip's own time
  return result;
}

AudioDevice::Voice AudioDevice::Play(const std::shared_ptr<DecodedAudio>& samples, int loops, float volume) {
  if (!samples) return kNoVoice;
  DeviceState& state = State();
  const MixerFunctions& api = *state.api;
  // A free channel chosen here, so its counter is set up before the mixer first touches it.
  int channel = -1;
  for (int i = 0; i < mixChannels_ && channel < 0; ++i)
    if (api.Mix_Playing(i) == 0) channel = i;
  if (channel < 0 && mixChannels_ < kMaxChannels) {
    const int before = mixChannels_;
    mixChannels_ = api.Mix_AllocateChannels(std::min(kMaxChannels, mixChannels_ * 2));
    if (mixChannels_ > before) channel = before;
  }
  if (channel < 0 || channel >= kMaxChannels) return kNoVoice;
  const auto slot = static_cast<std::size_t>(channel);
  state.mixed[slot].store(0, std::memory_order_relaxed);
  api.Mix_Volume(channel, ToMixerVolume(volume));
  api.Mix_UnregisterEffect(channel, &CountMixed);  // left over from a play that did not start
  api.Mix_RegisterEffect(channel, &CountMixed, nullptr, nullptr);
  if (api.Mix_PlayChannelTimed(channel, static_cast<Mix_Chunk*>(samples->chunk), loops, -1) < 0) return kNoVoice;
  if (state.pausedAll) api.Mix_Pause(channel);
  return ++state.plays[slot] * kMaxChannels + channel;
}

void AudioDevice::Stop(Voice voice) {
  if (const int channel = ChannelOf(voice); channel >= 0) State().api->Mix_HaltChannel(channel);
}
void AudioDevice::Pause(Voice voice) {
  if (const int channel = ChannelOf(voice); channel >= 0) State().api->Mix_Pause(channel);
}
void AudioDevice::Resume(Voice voice) {
  if (const int channel = ChannelOf(voice); channel >= 0) State().api->Mix_Resume(channel);
}
bool AudioDevice::Playing(Voice voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && State().api->Mix_Playing(channel) != 0;
}
void AudioDevice::SetVolume(Voice voice, float volume) {
  if (const int channel = ChannelOf(voice); channel >= 0) State().api->Mix_Volume(channel, ToMixerVolume(volume));
}

double AudioDevice::SecondsPlayed(Voice voice) const {
  const int channel = ChannelOf(voice);
  if (channel < 0) return 0;
  const std::uint64_t bytes = State().mixed[static_cast<std::size_t>(channel)].load(std::memory_order_relaxed);
  return static_cast<double>(bytes) / (2.0 * channels_ * frequency_);
}

int AudioDevice::PlayingVoices() const { return State().api->Mix_Playing(-1); }

void AudioDevice::SetMasterVolume(float volume) { State().api->Mix_MasterVolume(ToMixerVolume(volume)); }

void AudioDevice::PauseAll(bool paused) {
  State().pausedAll = paused;
  if (paused)
    State().api->Mix_Pause(-1);
  else
    State().api->Mix_Resume(-1);
}

}  // namespace nuvo
