#pragma once
// Base of every engine object: a name, a process-unique id and a liveness token that weak handles watch.

#include <cstdint>
#include <memory>
#include <string>

namespace nuvo {

class Object;

// Shared between an object and its weak handles; `object` is cleared when the object dies.
struct LifeToken {
  Object* object = nullptr;
};

class Object {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Unique for the process's lifetime; never reused, so a stale id is detected instead of followed.
  std::uint64_t InstanceId() const { return id_; }

  const std::shared_ptr<LifeToken>& Token() const { return token_; }

  // Asks for destruction at the end of the frame (scene objects and components);
  // plain objects die with their owner.
  virtual void RequestDestroy() {}

 private:
  std::string name_;
  std::uint64_t id_;
  std::shared_ptr<LifeToken> token_;
};

// Deferred destruction: takes effect at the end of the frame. Null is ignored.
void Destroy(Object* object);

}  // namespace nuvo
