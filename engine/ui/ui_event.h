#pragma once
// An event of a UI control (a button's click, a slider's change): listeners added and removed by scripts and hosts.

#include <functional>
#include <utility>
#include <vector>

namespace nuvo {

// The listener list both kinds of event keep: ids in the order added.
template <class Listener>
class UIEventListeners {
 public:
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

 protected:
  // A listener may change the list while the event runs: callers work on this copy.
  std::vector<std::pair<int, Listener>> Snapshot() const { return listeners_; }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

template <class... Args>
class UIEvent : public UIEventListeners<std::function<void(Args...)>> {
 public:
  using Listener = std::function<void(Args...)>;

  // Calls every listener in the order added.
  void Invoke(Args... args) const {
    for (const auto& [id, listener] : this->Snapshot()) listener(args...);
  }
};

// An event whose listeners answer (a web view's "may it close?"): UIEvent<bool(WebView*)>. Invoke
// calls every listener in the order added and returns their answers in that order.
template <class R, class... Args>
class UIEvent<R(Args...)> : public UIEventListeners<std::function<R(Args...)>> {
 public:
  using Listener = std::function<R(Args...)>;

  std::vector<R> Invoke(Args... args) const {
    std::vector<R> answers;
    for (const auto& [id, listener] : this->Snapshot()) answers.push_back(listener(args...));
    return answers;
  }
};

}  // namespace nuvo
