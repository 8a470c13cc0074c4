#pragma once
// The queue both input kinds keep: actions pushed now (the window's events) and actions for a later
// frame (a headless script's lines), taken together once per frame in order.

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "engine/core/time.h"

namespace nuvo {

template <class Action>
class TimedQueue {
 public:
  // `limit`: actions pushed now that nobody takes are dropped past this many, oldest first (0: none).
  explicit TimedQueue(std::size_t limit = 0) : limit_(limit) {}

  void Push(const Action& action) {
    now_.push_back(action);
    while (limit_ != 0 && now_.size() > limit_) now_.pop_front();
  }
  // An action for a later frame (Time::FrameCount()); it joins the queue when that frame is taken.
  void Schedule(std::int64_t frame, const Action& action) {
    auto at = later_.end();
    while (at != later_.begin() && std::prev(at)->first > frame) --at;
    later_.insert(at, {frame, action});
  }
  // Everything scheduled up to this frame, then everything pushed since the last call.
  std::vector<Action> Take() {
    std::vector<Action> out;
    while (!later_.empty() && later_.front().first <= Time::FrameCount()) {
      out.push_back(later_.front().second);
      later_.pop_front();
    }
    out.insert(out.end(), now_.begin(), now_.end());
    now_.clear();
    return out;
  }
  void Clear() {
    now_.clear();
    later_.clear();
  }

 private:
  std::size_t limit_;
  std::deque<Action> now_;
  std::deque<std::pair<std::int64_t, Action>> later_;  // in frame order
};

}  // namespace nuvo
