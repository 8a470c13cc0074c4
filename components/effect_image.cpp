/*
 * Finds the Image next to an effect and returns null after logging when there is none, so callers
 * must test the result. An effect without an object appears as "?" in the warning.
 */
#include "components/effect_image.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

nuvo::Image* EffectImage(const nuvo::Component& effect, const char* effectName) {
  nuvo::GameObject* object = effect.GetGameObject();
  nuvo::Image* image = object != nullptr ? object->GetComponent<nuvo::Image>() : nullptr;
  if (image == nullptr)
    nuvo::Log::Warning(std::string(effectName) + " on '" + (object != nullptr ? object->Name() : "?") +
                       "' has no Image on its object: it does nothing");
  return image;
}
