/*
 * Builds a Scene-level module whose document type hook registers the media components.
 */
#include "engine/media/register_media.h"

#include "engine/media/media_component_types.h"

namespace nuvo {

Module MediaModule() {
  Module module{"media", ModuleLevel::Scene, {}, {}};
  module.documentTypes = [] {
    RegisterMediaComponentTypes();
  };
  return module;
}

}  // namespace nuvo
