#pragma once
// A stretch of consecutive components of one UpdateGroup in the dispatch order, handed to the group
// in the Update step. Empty slots, destroyed components and components whose Update does nothing
// may lie between the group's own; none of them wants an Update.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace nuvo {

class Component;
class UpdateGroup;

class UpdateRun {
 public:
  UpdateRun(const std::vector<Component*>& components, std::size_t first, std::size_t size, UpdateGroup& group,
            std::uint64_t generation)
      : components_(components), first_(first), size_(size), group_(group), generation_(generation) {}

  std::size_t Size() const { return size_; }
  UpdateGroup& Group() const { return group_; }
  // The dispatcher's slot of the run's first component, and its generation when the run began: a run
  // with the same slot, size and generation as an earlier one holds the same components in the same
  // states (ComponentDispatcher::Generation), so a group may keep what it prepared for it.
  std::size_t FirstSlot() const { return first_; }
  std::uint64_t Generation() const { return generation_; }
  // The component at `position` (0 to Size() - 1) when it wants its Update now, as the dispatcher
  // decides for every component: started, enabled and active, not destroyed. Null otherwise.
  Component* Wanting(std::size_t position) const;
  // The component at `position` whatever its state; null once it was deleted.
  Component* At(std::size_t position) const { return position < size_ ? components_[first_ + position] : nullptr; }
  // True when the dispatcher's slot `slot` lies in this run; `position` is then its place in it.
  bool Holds(std::size_t slot, std::size_t& position) const;
  // One error line for the failed Update of `component`, as the dispatcher writes it.
  static void LogFailure(const Component& component, const std::exception& failure);

  // The group's own, while it runs this.
  void* groupState = nullptr;

 private:
  const std::vector<Component*>& components_;  // the dispatcher's, which may grow during the run
  std::size_t first_;
  std::size_t size_;
  UpdateGroup& group_;
  std::uint64_t generation_;
};

}  // namespace nuvo
