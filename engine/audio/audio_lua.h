#pragma once
// Script registrations of the sound types: AudioClip, AudioSource, AudioListener (run by the audio
// module, register_audio.h).

namespace nuvo {

void RegisterAudioLua();

}  // namespace nuvo
