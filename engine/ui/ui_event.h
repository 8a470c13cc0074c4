#pragma once
// An event of a UI control (a button's click, a slider's change): listeners added and removed by scripts and hosts.

#include <functional>
#include <utility>
#include <vector>

namespace nuvo {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  int AddListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  // Calls every listener in the order added. A listener may change the list: the call works on a copy.
  void Invoke(Args... args) const {
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

}  // namespace nuvo
