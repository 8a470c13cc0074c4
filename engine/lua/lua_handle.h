#pragma once
// Host-object handles: the userdata through which scripts hold host objects. One host object
// maps to one handle (a weak-valued cache keyed by the object's address); engine objects are
// watched through their liveness token, so a destroyed one reads as destroyed, never dangles.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"
#include "engine/lua/lua_class_info.h"

namespace nuvo::lua_detail {

// Marks the binding's handles among all userdata. Scripts cannot make userdata with chosen bytes
// and the standard library's only userdata (files) are smaller than a handle, so the size and this
// mark identify a handle without a metatable lookup on every call.
inline constexpr std::uint64_t kHandleMark = 0x454c44486f76756eULL;  // "nuvoHDLE"

struct Handle {
  std::uint64_t mark = kHandleMark;
  const ClassInfo* cls = nullptr;   // the most derived registered class known for the object
  void* ptr = nullptr;              // the object, as a pointer to `cls`
  LifeToken* token = nullptr;       // engine objects: null object means destroyed
  void (*release)(Handle*) noexcept = nullptr;  // frees the payload (owned value, owner, token hold)
  void* payload = nullptr;
  bool forgotten = false;  // the housekeeping tick dropped it: its object was destroyed
};

// The handle at `index`, or null for any other value (including other userdata).
inline Handle* ToHandle(lua_State* L, int index) noexcept {
  auto* h = static_cast<Handle*>(lua_touserdata(L, index));  // also light userdata, whose raw length is 0
  if (h == nullptr || lua_rawlen(L, index) < sizeof(Handle)) return nullptr;
  return h->mark == kHandleMark ? h : nullptr;
}

// Destroyed engine objects, forgotten handles and handles whose payload is gone.
inline bool IsDestroyed(const Handle* h) {
  return h->forgotten || h->ptr == nullptr || (h->token != nullptr && h->token->object == nullptr);
}

// Pushes a new userdata handle of `cls` with room for a payload; `release` is left null so that
// a payload whose construction fails is never destroyed.
Handle* NewHandle(lua_State* L, const ClassInfo* cls, std::size_t payloadSize, std::size_t payloadAlign);

// Enters the handle at the top of the stack into the identity cache under `key`.
void CacheTop(lua_State* L, const void* key);

// Pushes the handle of an engine object the host owns (or nil for null). `staticCls` is the
// class of the pointer's static type (may be null: the object's dynamic type decides).
void PushObject(lua_State* L, const ClassInfo* staticCls, void* typed, Object* object);
// Pushes the handle of another host object the host owns (borrowed: the host keeps it alive).
void PushPointer(lua_State* L, const ClassInfo* cls, void* ptr);
// Pushes the handle of a host value living inside an engine object (a control's event): it reads
// as destroyed once `owner` is destroyed.
void PushPart(lua_State* L, const ClassInfo* cls, void* part, Object* owner);
// Pushes a handle sharing ownership of the object.
void PushShared(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> owner, void* ptr, Object* object);

// The owner a shared handle holds, or null for handles that do not share ownership.
std::shared_ptr<void> SharedOwner(const Handle* h);

// Housekeeping: forgets cached handles whose engine objects were destroyed. Returns how many.
int ForgetDestroyed(lua_State* L);
// Cached handles right now (tests and diagnostics).
int CachedHandles(lua_State* L);

// Metamethods of every handle metatable.
int HandleGc(lua_State* L);
int HandleToString(lua_State* L);

template <class T>
void ReleaseValue(Handle* h) noexcept {
  static_cast<T*>(h->payload)->~T();
}

// Pushes a handle owning `value` (records and other host values passed by value).
template <class T>
std::remove_cvref_t<T>* PushValue(lua_State* L, const ClassInfo* cls, T&& value) {
  using V = std::remove_cvref_t<T>;
  Handle* h = NewHandle(L, cls, sizeof(V), alignof(V));
  V* stored = ::new (h->payload) V(std::forward<T>(value));
  h->ptr = stored;
  h->release = &ReleaseValue<V>;
  if constexpr (std::is_base_of_v<Object, V>) h->token = static_cast<Object*>(stored)->Token().get();
  return stored;
}

}  // namespace nuvo::lua_detail
