/*
 * Forwards its calls to one process-wide queue, made on first use, so pushed actions, scheduled
 * actions and takes from different callers meet in one place.
 */
#include "engine/render/pointer_input.h"

#include "engine/render/timed_queue.h"

namespace nuvo {
namespace {

TimedQueue<PointerAction>& Queue() {
  static TimedQueue<PointerAction> queue;
  return queue;
}

}  // namespace

void PointerInput::Push(const PointerAction& action) { Queue().Push(action); }
void PointerInput::Schedule(std::int64_t frame, const PointerAction& action) { Queue().Schedule(frame, action); }
std::vector<PointerAction> PointerInput::Take() { return Queue().Take(); }
void PointerInput::Clear() { Queue().Clear(); }

}  // namespace nuvo
