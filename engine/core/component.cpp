/*
 * Connects a component to the dispatcher for its destruction and keeps its table of handlers
 * called by name.
 */
#include "engine/core/component.h"

#include "engine/core/component_dispatcher.h"
#include "engine/core/game_object.h"

namespace nuvo {

Component::~Component() { ComponentDispatcher::Get().Detach(*this); }

// A component not yet placed on an object counts as inactive.
bool Component::IsActiveAndEnabled() const {
  return gameObject_ != nullptr && !destroyed_ && gameObject_->ActiveInHierarchy();
}

void Component::RequestDestroy() { ComponentDispatcher::Get().QueueDestroy(*this); }

void Component::RegisterMessageHandler(const std::string& method, MessageHandler handler) {
  // Registering a name again replaces its earlier handler.
  messageHandlers_[method] = std::move(handler);
}

const Component::MessageHandler* Component::FindMessageHandler(const std::string& method) const {
  const auto it = messageHandlers_.find(method);
  // Points into the map, so the result must not outlive the component.
  return it == messageHandlers_.end() ? nullptr : &it->second;
}

}  // namespace nuvo
