#pragma once
// The image that a shader effect works on: the Image on the effect's own object. An effect created
// without one logs one warning line naming the effect and its object, and then does nothing.

#include "engine/core/component.h"
#include "engine/ui/image.h"

nuvo::Image* EffectImage(const nuvo::Component& effect, const char* effectName);
