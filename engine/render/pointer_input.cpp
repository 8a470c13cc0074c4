#include "engine/render/pointer_input.h"

#include <deque>
#include <utility>

#include "engine/core/time.h"

namespace nuvo {
namespace {

struct Queues {
  std::vector<PointerAction> now;
  std::deque<std::pair<std::int64_t, PointerAction>> later;  // in frame order
};

Queues& State() {
  static Queues queues;
  return queues;
}

}  // namespace

void PointerInput::Push(const PointerAction& action) { State().now.push_back(action); }

void PointerInput::Schedule(std::int64_t frame, const PointerAction& action) {
  auto& later = State().later;
  auto at = later.end();
  while (at != later.begin() && std::prev(at)->first > frame) --at;
  later.insert(at, {frame, action});
}

std::vector<PointerAction> PointerInput::Take() {
  Queues& q = State();
  std::vector<PointerAction> out;
  while (!q.later.empty() && q.later.front().first <= Time::FrameCount()) {
    out.push_back(q.later.front().second);
    q.later.pop_front();
  }
  out.insert(out.end(), q.now.begin(), q.now.end());
  q.now.clear();
  return out;
}

void PointerInput::Clear() {
  State().now.clear();
  State().later.clear();
}

}  // namespace nuvo
