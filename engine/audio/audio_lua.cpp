// Script registrations of the sound types: clips (their length), sources (play, stop, pause,
// one-shots, volume, pitch, loop, state) and the listener's global volume and pause.

#include "engine/audio/audio_lua.h"

#include <optional>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/lua/engine_types_lua.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterAudioLua() {
  LuaClass<AudioClip>("AudioClip")
      .Base<Object>()
      .NoConstruction()
      // Seconds; 0 when the clip cannot be decoded or there is no sound output.
      .Property("length", [](AudioClip& clip) {
        AudioDevice* device = AudioDevice::Get();
        return device != nullptr && device->Decode(clip) ? clip.Decoded()->seconds : 0.0;
      });
  LuaClass<AudioSource>("AudioSource")
      .Base<Behaviour>()
      .Property("clip", &AudioSource::clip, &AudioSource::SetClip)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("PlayOneShot", [](AudioSource& source, AudioClip* clip, std::optional<float> volumeScale) {
        source.PlayOneShot(clip, volumeScale.value_or(1.0f));
      })
      .Property("isPlaying", &AudioSource::isPlaying)
      .Property("time", &AudioSource::time)
      .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
      .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
      .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
      .Field("playOnAwake", &AudioSource::playOnAwake);
  LuaClass<AudioListener>("AudioListener")
      .Base<Behaviour>()
      .StaticProperty("volume", &AudioListener::volume, &AudioListener::SetVolume)
      .StaticProperty("pause", &AudioListener::pause, &AudioListener::SetPause);
}

}  // namespace nuvo
