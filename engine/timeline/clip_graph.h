#pragma once
// The graph a timeline is played through: it owns every clip instance made in it, each with a
// behaviour copied from a template.

#include <memory>
#include <type_traits>
#include <vector>

#include "engine/timeline/clip_instance.h"

namespace nuvo {

class ClipGraph {
 public:
  // A new instance in this graph whose behaviour is a copy of `templ`, with that many inputs.
  template <class T>
  ClipInstance& Create(const T& templ, int inputCount) {
    static_assert(std::is_base_of_v<ClipBehaviour, T>, "clip instances hold clip behaviours");
    return Add(std::make_unique<ClipInstance>(std::make_unique<T>(templ), inputCount));
  }
  std::size_t InstanceCount() const { return instances_.size(); }
  void Clear() { instances_.clear(); }

 private:
  ClipInstance& Add(std::unique_ptr<ClipInstance> instance) {
    instances_.push_back(std::move(instance));
    return *instances_.back();
  }
  std::vector<std::unique_ptr<ClipInstance>> instances_;
};

}  // namespace nuvo
