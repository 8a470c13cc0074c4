#pragma once
// Calls every component's engine callbacks at the right time: Awake, OnEnable, Start, Update,
// OnDisable, OnDestroy, pause, drawing pass; and carries out deferred destruction.

#include <cstddef>
#include <vector>

#include "engine/core/ref.h"

namespace nuvo {

class Component;
class GameObject;
class Object;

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

 private:
  template <class F>
  void ForEach(F&& f);
  void Compact();

  std::vector<Component*> components_;
  // Weak handles: an object queued here may be deleted with its scene before the queue is flushed.
  std::vector<Ref<Object>> pendingDestroy_;
  std::size_t live_ = 0;
  int passDepth_ = 0;
  int suspended_ = 0;
  bool holes_ = false;
};

}  // namespace nuvo
