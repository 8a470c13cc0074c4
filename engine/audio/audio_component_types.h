#pragma once
// Makes the sound components available to scene and prefab documents under their type names.

namespace nuvo {

// "AudioSource" {clip (a sound AssetLookup finds: a bundle's package path or the built-in resources),
// volume, pitch, loop, playOnAwake};
// "AudioListener" {}. Safe to call more than once.
void RegisterAudioComponentTypes();

}  // namespace nuvo
