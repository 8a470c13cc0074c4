#pragma once
// The assets module (engine/core/module.h). The asset types scripts hold: bundles, text assets,
// Resources, textures, sprites, shaders, materials.

#include "engine/core/module.h"

namespace nuvo {

Module AssetsModule();

}  // namespace nuvo
