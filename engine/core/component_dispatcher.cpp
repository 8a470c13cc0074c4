/*
 * Drives the engine callbacks of attached components from one flat list, in which each component
 * remembers its slot. Refreshing brings Awake, OnEnable and OnDisable in line with a component's
 * current state; the passes for Start, Update, GUI and pause walk the list by index. Removal only
 * empties a slot, and the holes are closed once the outermost pass has ended. A generation counter
 * records changes, so that the plan of grouped updates is rebuilt only when needed. Destruction is
 * queued first, then a flush runs the last callbacks and deletes.
 */
#include "engine/core/component_dispatcher.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/traced_error.h"
#include "engine/core/update_group.h"
#include "engine/core/update_run.h"

namespace nuvo {
namespace {

// A failing callback is logged as one error line and does not stop the others.
template <class F>
void SafeCall(Component& c, const char* callback, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ComponentDispatcher::LogFailure(c, callback, e);
  } catch (...) {
    Log::Exception("unknown failure", std::string(callback));
  }
}

// Visits an object's components before those of its children, depth first. It walks the live
// lists, so f must not add or remove anything; the callers here only collect references.
template <class F>
void ForSubtree(GameObject& object, F&& f) {
  for (const auto& c : object.Components()) f(*c);
  for (std::size_t i = 0; i < object.ChildCount(); ++i) ForSubtree(*object.Child(i), f);
}

}  // namespace

void ComponentDispatcher::LogFailure(const Component& c, const char* callback, const std::exception& e) {
  const GameObject* go = c.GetGameObject();
  Log::Exception(e.what(), TraceOf(e, std::string(callback) + " of a component on '" + (go ? go->Name() : "?") + "'"));
}

ComponentDispatcher& ComponentDispatcher::Get() {
  static ComponentDispatcher dispatcher;
  return dispatcher;
}

void ComponentDispatcher::Attach(Component& component) {
  ++generation_;
  component.slot_ = components_.size();
  components_.push_back(&component);
  ++live_;
  // While suspended, the component is only listed; Awake and OnEnable wait for a later refresh.
  if (suspended_ == 0) Refresh(component);
}

void ComponentDispatcher::Detach(Component& component) {
  if (component.slot_ < components_.size() && components_[component.slot_] == &component) {
    // Emptied rather than erased, because a pass may be walking the list by index and other
    // components' slots must stay put.
    components_[component.slot_] = nullptr;
    holes_ = true;
    --live_;
    // Needs the old slot, so it comes before the reset below.
    NoteChange(component.slot_);
  }
  component.slot_ = static_cast<std::size_t>(-1);
  std::erase_if(pendingDestroy_, [&](const Ref<Object>& queued) { return queued.Get() == &component; });
}

// Compares what the component should be with enabledCalled_, which records the last callback made,
// and calls only what is missing. Repeating it without a change does nothing.
void ComponentDispatcher::Refresh(Component& c) {
  if (c.destroyed_) return;
  GameObject* go = c.GetGameObject();
  if (go == nullptr || !go->ActiveInHierarchy()) {
    if (c.enabledCalled_) {
      // Cleared before the callback, so that a refresh started from within OnDisable does not call
      // it a second time.
      c.enabledCalled_ = false;
      NoteChange(c.slot_);
      if (auto* b = dynamic_cast<Behaviour*>(&c)) b->StopAllRoutines();
      SafeCall(c, "OnDisable", [&] { c.OnDisable(); });
    }
    return;
  }
  // Awake may delete the component; this reference then tests false and c is not touched again.
  Ref<Component> alive(&c);
  if (!c.awoken_) {
    c.awoken_ = true;
    SafeCall(c, "Awake", [&] { c.Awake(); });
    if (!alive) return;
  }
  // Worked out after Awake, which may have disabled the component. A disabled behaviour on an
  // active object still gets its Awake, but no OnEnable.
  const bool wanted = c.IsActiveAndEnabled() && !c.destroyed_;
  if (wanted && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    NoteChange(c.slot_);
    SafeCall(c, "OnEnable", [&] { c.OnEnable(); });
  } else if (!wanted && c.enabledCalled_) {
    c.enabledCalled_ = false;
    NoteChange(c.slot_);
    if (auto* b = dynamic_cast<Behaviour*>(&c)) b->StopAllRoutines();
    SafeCall(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

void ComponentDispatcher::RefreshTree(GameObject& object) {
  if (suspended_ > 0) return;
  Ref<GameObject> alive(&object);
  // Collect first: callbacks may add or remove components.
  std::vector<Ref<Component>> all;
  ForSubtree(object, [&](Component& c) { all.emplace_back(&c); });
  for (auto& c : all)
    if (c) Refresh(*c);
}

template <class F>
void ComponentDispatcher::ForEach(F&& f) {
  // Holds Compact back, also for passes nested in this one, so that indices stay valid until the
  // outermost pass ends.
  ++passDepth_;
  // Index loop: components added during the pass are appended and seen from the next pass on
  // (they have not started yet).
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c != nullptr && !c->destroyed_) f(*c);
  }
  --passDepth_;
  Compact();
}

void ComponentDispatcher::RunStart() {
  ForEach([this](Component& c) {
    if (!c.started_ && c.enabledCalled_ && c.IsActiveAndEnabled()) {
      // Set before the call, so a Start that throws is logged and not tried again.
      c.started_ = true;
      ++generation_;
      SafeCall(c, "Start", [&] { c.Start(); });
    }
  });
}

// Empty slots, destroyed components and those with an empty Update need no call, so they do not
// break a run.
bool ComponentDispatcher::JoinsRun(Component* c, const UpdateGroup* group) {
  return c == nullptr || c->destroyed_ || c->updateIsEmpty_ || c->GetUpdateGroup() == group;
}

// Splits the list into stretches of one group, with an exclusive end. For slots A(g), empty, B(g),
// C(no group), D(g), the plan is {0, 3, g} and {4, 5, g}; C is updated on its own.
void ComponentDispatcher::PlanRuns() {
  plan_.clear();
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count;) {
    Component* c = components_[i];
    // Neither started_ nor enabledCalled_ is looked at here, so a run can contain components that
    // are not due an Update.
    UpdateGroup* group = c != nullptr && !c->destroyed_ && !c->updateIsEmpty_ ? c->GetUpdateGroup() : nullptr;
    if (group == nullptr) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < count && JoinsRun(components_[end], group)) ++end;
    plan_.push_back({i, end, group});
    i = end;
  }
  planGeneration_ = generation_;
}

void ComponentDispatcher::RunUpdate() {
  ++passDepth_;
  // The runs of this pass: those of the last pass while nothing changed since.
  if (planGeneration_ != generation_) PlanRuns();
  const std::vector<PlannedRun> plan = plan_;  // an Update may start a pass of its own
  // Index loop, as in ForEach: components added during the pass are seen from the next pass on.
  const std::size_t count = components_.size();
  std::size_t next = 0;
  for (std::size_t i = 0; i < count && i < components_.size();) {
    if (next < plan.size() && plan[next].first == i) {
      const PlannedRun& planned = plan[next++];
      const std::size_t end = std::min(planned.end, components_.size());
      UpdateRun run(components_, i, end - i, *planned.group, planGeneration_);
      // Lets NoteChange find the run while its group works. The run is a local, so the pointer
      // must be popped before this block ends; both handlers below swallow the failure, so the pop
      // is reached.
      runs_.push_back(&run);
      try {
        planned.group->RunUpdates(run);
      } catch (const std::exception& e) {
        Log::Exception(e.what(), TraceOf(e, "Update of a run of components"));
      } catch (...) {
        Log::Exception("unknown failure", "Update");
      }
      runs_.pop_back();
      i = end;
      continue;
    }
    Component* c = components_[i];
    // A component added or enabled after the Start pass waits for its Start before it gets an
    // Update.
    if (c != nullptr && !c->destroyed_ && !c->updateIsEmpty_ && c->started_ && c->enabledCalled_) {
      SafeCall(*c, "Update", [&] { c->Update(); });
      if (c->updateIsEmpty_) ++generation_;  // it joins the runs around it from now on
    }
    ++i;
  }
  --passDepth_;
  Compact();
}

// Makes the plan stale for the next pass, and tells the group of every run in progress that holds
// the slot, since that group may be in the middle of its updates. Nested passes can have several
// runs open.
void ComponentDispatcher::NoteChange(std::size_t slot) noexcept {
  ++generation_;
  std::size_t position = 0;
  for (UpdateRun* run : runs_)
    if (run->Holds(slot, position)) run->Group().Changed(*run, position);
}

void ComponentDispatcher::RunOnGUI() {
  ForEach([](Component& c) {
    if (c.started_ && c.enabledCalled_) SafeCall(c, "OnGUI", [&] { c.OnGUI(); });
  });
}

void ComponentDispatcher::BroadcastPause(bool paused) {
  ForEach([paused](Component& c) {
    // enabledCalled_ is not asked, so a disabled behaviour on an active object hears of the pause
    // too.
    if (c.awoken_ && c.GetGameObject() != nullptr && c.GetGameObject()->ActiveInHierarchy())
      SafeCall(c, "OnApplicationPause", [&] { c.OnApplicationPause(paused); });
  });
}

// Marks the object and queues it; nothing is torn down yet. The flag makes repeated requests
// harmless, and objects of other kinds are ignored.
void ComponentDispatcher::QueueDestroy(Object& object) {
  if (auto* c = dynamic_cast<Component*>(&object)) {
    if (c->destroyPending_) return;
    c->destroyPending_ = true;
  } else if (auto* go = dynamic_cast<GameObject*>(&object)) {
    if (go->destroyPending_) return;
    go->destroyPending_ = true;
  } else {
    return;
  }
  pendingDestroy_.emplace_back(&object);
}

void ComponentDispatcher::FlushDestroyed() {
  // Destroying may queue more (OnDestroy destroying others): loop until empty.
  while (!pendingDestroy_.empty()) {
    std::vector<Ref<Object>> batch;
    // Callbacks may queue more and Detach erases from pendingDestroy_, so the loop walks a
    // separate batch that neither can disturb.
    batch.swap(pendingDestroy_);
    for (auto& ref : batch) {
      Object* o = ref.Get();
      // An earlier entry of the batch may already have deleted this one.
      if (o == nullptr) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        TearDown(*go);
        // Tested again, because the callbacks in TearDown may have deleted the object.
        if (ref) go->DeleteFromOwner();
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        TearDown(*c);
        if (ref && c->GetGameObject() != nullptr) c->GetGameObject()->DeleteComponent(c);
      }
    }
  }
}

void ComponentDispatcher::TearDown(Component& c) {
  if (c.destroyed_) return;
  // Set first: from here on Refresh returns at once and a nested TearDown does nothing, so
  // OnDestroy runs at most once.
  c.destroyed_ = true;
  NoteChange(c.slot_);
  if (auto* b = dynamic_cast<Behaviour*>(&c)) b->StopAllRoutines();
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    SafeCall(c, "OnDisable", [&] { c.OnDisable(); });
  }
  // A component whose Awake never ran gets no OnDestroy either.
  if (c.awoken_) SafeCall(c, "OnDestroy", [&] { c.OnDestroy(); });
}

void ComponentDispatcher::TearDown(GameObject& object) {
  std::vector<Ref<Component>> all;
  ForSubtree(object, [&](Component& c) { all.emplace_back(&c); });
  // OnDisable of the whole subtree first, then OnDestroy.
  for (auto& c : all) {
    if (!c || c->destroyed_) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c.Get())) b->StopAllRoutines();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      NoteChange(c->slot_);
      SafeCall(*c, "OnDisable", [&] { c->OnDisable(); });
    }
  }
  // For components disabled above, enabledCalled_ is already false, so this goes on to OnDestroy
  // without a second OnDisable.
  for (auto& c : all)
    if (c) TearDown(*c);
}

void ComponentDispatcher::Compact() {
  if (passDepth_ > 0 || !holes_) return;
  // The planned runs hold slot indices, which shift here: [A, empty, B] becomes [A, B] and B moves
  // from slot 2 to 1.
  ++generation_;
  std::erase(components_, nullptr);
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
  holes_ = false;
}

}  // namespace nuvo
