#pragma once
// One node of a clip graph: its behaviour (owned) and its inputs, each another instance with a weight
// (a track's mixer has one input per clip of the track; a clip's instance has none).

#include <memory>
#include <vector>

#include "engine/timeline/clip_behaviour.h"

namespace nuvo {

class ClipInstance {
 public:
  ClipInstance(std::unique_ptr<ClipBehaviour> behaviour, int inputCount);

  ClipBehaviour& Behaviour() const { return *behaviour_; }
  // The behaviour as T, or null when it is another type.
  template <class T>
  T* BehaviourAs() const {
    return dynamic_cast<T*>(behaviour_.get());
  }

  int InputCount() const { return static_cast<int>(inputs_.size()); }
  // Input `port` (0 .. InputCount() - 1): the connected instance (null when none) and its weight.
  ClipInstance* Input(int port) const { return inputs_.at(static_cast<std::size_t>(port)).instance; }
  float InputWeight(int port) const { return inputs_.at(static_cast<std::size_t>(port)).weight; }
  void Connect(int port, ClipInstance* input, float weight = 0);
  void SetInputWeight(int port, float weight) { inputs_.at(static_cast<std::size_t>(port)).weight = weight; }

 private:
  struct Port {
    ClipInstance* instance = nullptr;
    float weight = 0;
  };
  std::unique_ptr<ClipBehaviour> behaviour_;
  std::vector<Port> inputs_;
};

}  // namespace nuvo
