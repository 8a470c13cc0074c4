/*
 * Makes the platform components creatable from scene documents. GPSManager also gets a reader that
 * turns its text reference into a live control, and a reference that cannot be resolved throws.
 */
#include "platform/platform_component_types.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/component_types.h"
#include "engine/core/game_object.h"
#include "platform/gps_manager.h"
#include "platform/platform_wrapper.h"

namespace {

// GPSManager.txt: a reference to an object of the document carrying a Text.
void ReadGPSManager(GPSManager& manager, const nlohmann::json& fields, const nuvo::ObjectResolver& resolver) {
  // A missing or null key is allowed: the reference stays unset and GPSManager::Show then displays
  // nothing.
  if (!fields.contains("txt") || fields["txt"].is_null()) return;
  nuvo::GameObject* object = resolver.Resolve(fields["txt"]);
  if (object == nullptr)
    throw std::runtime_error("GPSManager.txt refers to " + fields["txt"].dump() + ", which is no object of the document");
  nuvo::Text* text = object->GetComponent<nuvo::Text>();
  // The object exists here, so the message can name it.
  if (text == nullptr) throw std::runtime_error("GPSManager.txt refers to '" + object->Name() + "', which has no Text");
  manager.txt = text;
}

}  // namespace

void RegisterPlatformComponentTypes() {
  nuvo::ComponentTypes::Register<PlatformWrapper>("PlatformWrapper");
  nuvo::ComponentTypes::Register<GPSManager>("GPSManager", ReadGPSManager);
}
