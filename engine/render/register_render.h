#pragma once
// The render module (engine/core/module.h). The rendering types scripts hold: Screen, Camera and
// the world's renderers.

#include "engine/core/module.h"

namespace nuvo {

Module RenderModule();

}  // namespace nuvo
