#pragma once
// A component on a scene object, with the engine callbacks the frame loop and scene changes call.

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/core/object.h"

namespace nuvo {

class GameObject;
class UpdateGroup;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* GetGameObject() const { return gameObject_; }
  // True when this component takes part in the frame: its object is active in the hierarchy
  // and (for behaviours) it is enabled.
  virtual bool IsActiveAndEnabled() const;

  void RequestDestroy() override;

  // Engine callbacks, in lifetime order. Failures thrown here are logged; the next callbacks still run.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base Update does nothing, and notes so: the dispatcher leaves this component out of the
  // Update step from then on. An override never calls it.
  virtual void Update() { updateIsEmpty_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  // The immediate-mode drawing pass.
  virtual void OnGUI() {}

  // The group whose members' Updates the dispatcher hands over together (update_group.h); null:
  // this component's Update is called on its own.
  virtual UpdateGroup* GetUpdateGroup() { return nullptr; }

  // Public methods reachable by name through native messages.
  using MessageHandler = std::function<void(const std::string& text)>;
  void RegisterMessageHandler(const std::string& method, MessageHandler handler);
  const MessageHandler* FindMessageHandler(const std::string& method) const;

 private:
  friend class GameObject;
  friend class ComponentDispatcher;
  friend class UpdateRun;
  GameObject* gameObject_ = nullptr;
  std::unordered_map<std::string, MessageHandler> messageHandlers_;
  // Dispatch state.
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool updateIsEmpty_ = false;  // the Update is the base one, which does nothing
  std::size_t slot_ = static_cast<std::size_t>(-1);
};

}  // namespace nuvo
