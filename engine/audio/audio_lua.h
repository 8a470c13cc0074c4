#pragma once
// Script registrations of the sound types: AudioClip, AudioSource, AudioListener. Each call
// registers once per process.

namespace nuvo {

void RegisterAudioLua();

}  // namespace nuvo
