/*
 * Answers which components of a run want an Update now and whether a dispatcher slot lies in it;
 * component state is read on each call, so what an earlier Update changed is seen.
 */
#include "engine/core/update_run.h"

#include "engine/core/component.h"
#include "engine/core/component_dispatcher.h"

namespace nuvo {

Component* UpdateRun::Wanting(std::size_t position) const {
  if (position >= size_) return nullptr;
  Component* c = components_[first_ + position];
  if (c == nullptr || c->destroyed_ || c->updateIsEmpty_ || !c->started_ || !c->enabledCalled_) return nullptr;
  return c;
}

bool UpdateRun::Holds(std::size_t slot, std::size_t& position) const {
  // The first test keeps the unsigned subtraction from wrapping: with first_ 10 and size_ 4, slot
  // 13 gives position 3 and slot 14 is refused.
  if (slot < first_ || slot - first_ >= size_) return false;
  position = slot - first_;
  return true;
}

void UpdateRun::LogFailure(const Component& component, const std::exception& failure) {
  ComponentDispatcher::LogFailure(component, "Update", failure);
}

}  // namespace nuvo
