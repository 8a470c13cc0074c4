/*
 * Registers a type name and a JSON reader for each sound component; the source's reader copies
 * over just the fields a document holds, so the others keep their defaults.
 */
#include "engine/audio/audio_component_types.h"

#include "engine/assets/audio_clip.h"
#include "engine/assets/asset_lookup.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component_types.h"

namespace nuvo {

void RegisterAudioComponentTypes() {
  using nlohmann::json;
  ComponentTypes::Register<AudioSource>("AudioSource", [](AudioSource& a, const json& f, const ObjectResolver&) {
    // The setters bound what a document gives: a volume of 3 is stored as 1.
    if (f.contains("volume")) a.SetVolume(f["volume"].get<float>());
    if (f.contains("pitch")) a.SetPitch(f["pitch"].get<float>());
    if (f.contains("loop")) a.SetLoop(f["loop"].get<bool>());
    if (f.contains("playOnAwake")) a.playOnAwake = f["playOnAwake"].get<bool>();
    // When the lookup gives null, SetClip is not called.
    if (AudioClip* clip = AssetLookup::FromField<AudioClip>(f, "clip")) a.SetClip(clip);
  });
  ComponentTypes::Register<AudioListener>("AudioListener", [](AudioListener&, const json&, const ObjectResolver&) {});
}

}  // namespace nuvo
