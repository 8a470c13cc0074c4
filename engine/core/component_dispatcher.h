#pragma once
// Calls every component's engine callbacks at the right time: Awake, OnEnable, Start, Update,
// OnDisable, OnDestroy, pause, drawing pass; and carries out deferred destruction.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/core/ref.h"

namespace nuvo {

class Component;
class GameObject;
class Object;
class UpdateGroup;
class UpdateRun;

class ComponentDispatcher {
 public:
  static ComponentDispatcher& Get();

  // A component was added to an object: Awake (if its object is active) and OnEnable (if enabled).
  void Attach(Component& component);
  // The component is being deleted.
  void Detach(Component& component);
  // Brings OnEnable/OnDisable in line with whether the component is active and enabled now.
  void Refresh(Component& component);
  // The same for a whole subtree (after SetActive or a re-parent).
  void RefreshTree(GameObject& object);

  void RunStart();
  // Every component's Update in order; a run of consecutive members of one UpdateGroup goes to the
  // group in one piece.
  void RunUpdate();
  void RunOnGUI();
  void BroadcastPause(bool paused);

  // Deferred destruction, carried out by FlushDestroyed at the end of the frame.
  void QueueDestroy(Object& object);
  void FlushDestroyed();
  // OnDisable and OnDestroy of every component in the subtree, now; the caller deletes the object.
  void TearDown(GameObject& object);
  void TearDown(Component& component);

  // While suspended, added components are not awoken (a scene or prefab is being built:
  // fields are set first, then the whole tree is awoken).
  void SuspendAwake() { ++suspended_; }
  void ResumeAwake() { --suspended_; }

  std::size_t LiveCount() const { return live_; }
  // Changes with every change to what the Update step calls (components added, removed, moved,
  // started, enabled, disabled or destroyed): while it stays, each run of a group is the same.
  std::uint64_t Generation() const { return generation_; }
  // What a component's GetUpdateGroup answers changed.
  void GroupChanged() { ++generation_; }

  // The error line of a failed callback: its message, the failure's trace and where it happened.
  static void LogFailure(const Component& component, const char* callback, const std::exception& failure);

 private:
  template <class F>
  void ForEach(F&& f);
  void Compact();
  // Tells the runs being handed to their groups that the component in `slot` changed whether it
  // wants its Update.
  void NoteChange(std::size_t slot) noexcept;
  // The component may share a run of `group`: a member, or one that never wants an Update.
  static bool JoinsRun(Component* c, const UpdateGroup* group);
  // The runs of the Update step, from the components as they are now.
  void PlanRuns();

  struct PlannedRun {
    std::size_t first;
    std::size_t end;
    UpdateGroup* group;
  };

  std::vector<Component*> components_;
  // Weak handles: an object queued here may be deleted with its scene before the queue is flushed.
  std::vector<Ref<Object>> pendingDestroy_;
  std::vector<UpdateRun*> runs_;  // the runs with their groups right now, innermost last
  std::size_t live_ = 0;
  std::uint64_t generation_ = 1;
  std::vector<PlannedRun> plan_;
  std::uint64_t planGeneration_ = 0;
  int passDepth_ = 0;
  int suspended_ = 0;
  bool holes_ = false;
};

}  // namespace nuvo
