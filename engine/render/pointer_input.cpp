#include "engine/render/pointer_input.h"

namespace nuvo {
namespace {

std::vector<PointerAction>& Queue() {
  static std::vector<PointerAction> queue;
  return queue;
}

}  // namespace

void PointerInput::Push(const PointerAction& action) { Queue().push_back(action); }

std::vector<PointerAction> PointerInput::Take() {
  std::vector<PointerAction> out;
  out.swap(Queue());
  return out;
}

void PointerInput::Clear() { Queue().clear(); }

}  // namespace nuvo
