/*
 * Draws object ids from an atomic counter starting at 1 and keeps each liveness token pointing at
 * its object until destruction.
 */
#include "engine/core/object.h"

#include <atomic>

namespace nuvo {
namespace {
std::atomic<std::uint64_t> g_nextId{1};
}

Object::Object(std::string name)
    : name_(std::move(name)), id_(g_nextId.fetch_add(1)), token_(std::make_shared<LifeToken>()) {
  token_->object = this;
}

Object::~Object() { token_->object = nullptr; }

void Destroy(Object* object) {
  if (object != nullptr) object->RequestDestroy();
}

}  // namespace nuvo
