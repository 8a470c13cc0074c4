/*
 * Describes the audio module through two hooks, one registering its document types and the other
 * its script types.
 */
#include "engine/audio/register_audio.h"

#include "engine/audio/audio_component_types.h"
#include "engine/audio/audio_lua.h"

namespace nuvo {

Module AudioModule() {
  Module module{"audio", ModuleLevel::Scene, {}, {}};
  module.documentTypes = [] {
    RegisterAudioComponentTypes();
  };
  module.scriptTypes = [] {
    RegisterAudioLua();
  };
  return module;
}

}  // namespace nuvo
