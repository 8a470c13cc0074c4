/*
 * Creates the userdata through which scripts reach host objects and keeps one cache of them, keyed
 * by address. The push functions look in the cache first, accept an entry only if its token, class
 * and state fit, and otherwise build a handle with NewHandle and fill in its pointer and any
 * payload. An address alone cannot prove identity, because addresses are reused, so engine objects
 * are compared by LifeToken. ForgetDestroyed sweeps out the entries of dead objects, and HandleGc
 * runs whatever release remains when Lua collects a handle.
 */
#include "engine/lua/lua_handle.h"

#include <typeinfo>

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"

namespace nuvo::lua_detail {
namespace {

// Lua aligns userdata memory to this; larger alignments are made by hand.
constexpr std::size_t kUserdataAlign = alignof(void*) > alignof(lua_Number) ? alignof(void*) : alignof(lua_Number);

// The payload was built by placement new in memory Lua owns, so only the destructor runs. The
// function's address also tells ForgetDestroyed which payload it may drop early.
void ReleaseTokenHold(Handle* h) noexcept {
  using Hold = std::shared_ptr<LifeToken>;
  static_cast<Hold*>(h->payload)->~Hold();
}

// Its address marks a handle as a shared owner: PushShared and SharedOwner compare against it.
void ReleaseShared(Handle* h) noexcept {
  using Owner = std::shared_ptr<void>;
  static_cast<Owner*>(h->payload)->~Owner();
}

void PushMetatable(lua_State* L, const ClassInfo* cls) {
  const LuaCore::ClassTables* t = LuaCore::Of(L).HandleTables(*cls);
  lua_rawgeti(L, LUA_REGISTRYINDEX, t->metatableRef);
}

// A view of the object through a more derived class than the cached handle knew: the handle
// takes the more derived class (same userdata, so identity holds).
void Upgrade(lua_State* L, int index, Handle* h, const ClassInfo* cls, void* typed) {
  // Made absolute because the metatable push shifts relative indices: -1 would then name the
  // metatable.
  index = lua_absindex(L, index);
  PushMetatable(L, cls);
  lua_setmetatable(L, index);
  // Class and pointer change together, since casts start from cls and treat ptr as an object of
  // it.
  h->cls = cls;
  h->ptr = typed;
}

// The most derived registered class the engine object is an instance of, compatible with `atLeast`.
const ClassInfo* DynamicClass(Object* object, const ClassInfo* atLeast, void*& typed) {
  const auto& registry = LuaRegistry::Instance();
  if (const ClassInfo* exact = registry.FindClass(typeid(*object)))
    if (exact->fromObject != nullptr && (atLeast == nullptr || IsA(exact, atLeast))) {
      typed = exact->fromObject(object);
      return exact;
    }
  // The exact type is not registered: the deepest registered class the object is one of.
  const ClassInfo* best = nullptr;
  int bestDepth = -1;
  for (const auto& c : registry.Classes()) {
    if (c->fromObject == nullptr || (atLeast != nullptr && !IsA(c.get(), atLeast))) continue;
    int depth = 0;
    for (const ClassInfo* b = c->base; b != nullptr; b = b->base) ++depth;
    // On equal depth the class listed earlier stays; a class with two bases above it has depth 2
    // and beats one with depth 1.
    if (depth <= bestDepth) continue;
    if (void* p = c->fromObject(object)) {
      best = c.get();
      bestDepth = depth;
      typed = p;
    }
  }
  return best;
}

}  // namespace

Handle* NewHandle(lua_State* L, const ClassInfo* cls, std::size_t payloadSize, std::size_t payloadAlign) {
  const LuaCore::ClassTables* t = LuaCore::Of(L).HandleTables(*cls);
  if (t == nullptr) throw LuaError(cls->qualifiedName + " is not available in this Lua environment");
  // Room to align the payload by hand when it needs more than Lua's userdata alignment.
  const std::size_t slack = payloadAlign > kUserdataAlign ? payloadAlign : 0;
  void* memory = lua_newuserdatauv(L, sizeof(Handle) + payloadSize + slack, 0);  // [-1] handle
  auto* h = ::new (memory) Handle{};
  auto payload = reinterpret_cast<std::uintptr_t>(static_cast<char*>(memory) + sizeof(Handle));
  // Rounds up to the alignment: address 1000 with alignment 16 gives 1015 / 16 = 63, times 16 =
  // 1008.
  if (payloadAlign > 1) payload = (payload + payloadAlign - 1) / payloadAlign * payloadAlign;
  h->payload = reinterpret_cast<void*>(payload);
  h->cls = cls;
  // HandleGc is a metamethod of this table, so the mark and the release must be initialised before
  // it is attached.
  lua_rawgeti(L, LUA_REGISTRYINDEX, t->metatableRef);
  lua_setmetatable(L, -2);
  return h;
}

void CacheTop(lua_State* L, const void* key) {
  LuaCore& core = LuaCore::Of(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);  // [-1] cache, [-2] handle
  lua_pushvalue(L, -2);
  lua_rawsetp(L, -2, key);
  lua_pop(L, 1);
}

void PushObject(lua_State* L, const ClassInfo* staticCls, void* typed, Object* object) {
  LuaCore& core = LuaCore::Of(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);  // [-1] cache
  if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA) {  // [-1] cached handle, [-2] cache
    auto* h = static_cast<Handle*>(lua_touserdata(L, -1));
    // Same object (not a new one at a reused address) and a usable view of it.
    if (!h->forgotten && h->token == object->Token().get()) {
      if (staticCls == nullptr || IsA(h->cls, staticCls)) {
        lua_remove(L, -2);
        return;
      }
      // The entry knows only a base of the class asked for, so the same userdata is relabelled and
      // scripts that hold it see the derived class.
      if (IsA(staticCls, h->cls)) {
        Upgrade(L, -1, h, staticCls, typed);
        lua_remove(L, -2);
        return;
      }
    }
  }
  lua_pop(L, 1);  // [-1] cache

  void* dynTyped = nullptr;
  const ClassInfo* cls = DynamicClass(object, staticCls, dynTyped);
  if (cls != nullptr) {
    typed = dynTyped;
  } else if (staticCls != nullptr) {
    cls = staticCls;
  } else if ((cls = ClassSlot<Object>()) != nullptr) {
    typed = object;
  } else {
    lua_pop(L, 1);
    throw LuaError(UnregisteredName(typeid(*object)) + " cannot be passed to scripts");
  }
  Handle* h = NewHandle(L, cls, sizeof(std::shared_ptr<LifeToken>), alignof(std::shared_ptr<LifeToken>));
  ::new (h->payload) std::shared_ptr<LifeToken>(object->Token());  // keeps the token readable after the object dies
  h->release = &ReleaseTokenHold;
  // A raw copy for quick checks; the shared_ptr in the payload keeps it valid until release runs.
  h->token = object->Token().get();
  h->ptr = typed;
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, object);  // cache[object] = handle
  lua_remove(L, -2);           // [-1] handle
}

void PushPointer(lua_State* L, const ClassInfo* cls, void* ptr) {
  LuaCore& core = LuaCore::Of(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);  // [-1] cache
  bool cache = true;
  if (lua_rawgetp(L, -1, ptr) == LUA_TUSERDATA) {  // [-1] cached handle
    auto* h = static_cast<Handle*>(lua_touserdata(L, -1));
    // A null token marks an object that is not watched as an engine object, so an engine object's
    // handle at this address is not returned here.
    if (!h->forgotten && h->token == nullptr) {
      if (IsA(h->cls, cls)) {
        lua_remove(L, -2);
        return;
      }
      if (IsA(cls, h->cls)) {
        Upgrade(L, -1, h, cls, ptr);
        lua_remove(L, -2);
        return;
      }
    }
    cache = false;  // another object's handle at this address (a member at offset 0): keep it cached
  }
  lua_pop(L, 1);  // [-1] cache
  Handle* h = NewHandle(L, cls, 0, 1);
  h->ptr = ptr;
  // When another object holds the entry, this handle stays uncached, and a later push of the same
  // pointer can give a different userdata.
  if (cache) {
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, ptr);
  }
  lua_remove(L, -2);
}

void PushPart(lua_State* L, const ClassInfo* cls, void* part, Object* owner) {
  LuaCore& core = LuaCore::Of(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);  // [-1] cache
  if (lua_rawgetp(L, -1, part) == LUA_TUSERDATA) {  // [-1] cached handle
    auto* h = static_cast<Handle*>(lua_touserdata(L, -1));
    // The owner's token has to match as well, because a new owner may place its part at the same
    // address.
    if (!h->forgotten && h->token == owner->Token().get() && IsA(h->cls, cls)) {
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);  // [-1] cache
  Handle* h = NewHandle(L, cls, sizeof(std::shared_ptr<LifeToken>), alignof(std::shared_ptr<LifeToken>));
  ::new (h->payload) std::shared_ptr<LifeToken>(owner->Token());
  h->release = &ReleaseTokenHold;
  h->token = owner->Token().get();
  h->ptr = part;
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, part);
  lua_remove(L, -2);
}

void PushShared(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> owner, void* ptr, Object* object) {
  LuaCore& core = LuaCore::Of(L);
  // Engine objects use the Object address, the key PushObject also looks up, so both can find the
  // same handle even if ptr differs from it.
  const void* key = object != nullptr ? static_cast<const void*>(object) : ptr;
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);  // [-1] cache
  if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
    auto* h = static_cast<Handle*>(lua_touserdata(L, -1));
    const bool sameObject = object != nullptr ? h->token == object->Token().get() : h->token == nullptr;
    // A borrowed handle is not reused even for the same object, since it would not keep the object
    // alive.
    if (!h->forgotten && sameObject && h->release == &ReleaseShared && IsA(h->cls, cls)) {
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
  Handle* h = NewHandle(L, cls, sizeof(std::shared_ptr<void>), alignof(std::shared_ptr<void>));
  ::new (h->payload) std::shared_ptr<void>(std::move(owner));
  h->release = &ReleaseShared;
  h->ptr = ptr;
  if (object != nullptr) h->token = object->Token().get();
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, key);
  lua_remove(L, -2);
}

std::shared_ptr<void> SharedOwner(const Handle* h) {
  if (h == nullptr || h->release != &ReleaseShared) return nullptr;
  return *static_cast<const std::shared_ptr<void>*>(h->payload);
}

int ForgetDestroyed(lua_State* L) {
  LuaCore& core = LuaCore::Of(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);  // [-1] cache
  const int cache = lua_absindex(L, -1);
  int forgotten = 0;
  lua_pushnil(L);
  while (lua_next(L, cache) != 0) {  // [-1] handle, [-2] key
    auto* h = static_cast<Handle*>(lua_touserdata(L, -1));
    if (h != nullptr && h->token != nullptr && h->token->object == nullptr) {
      // Only the token hold goes now; other payloads keep their release for HandleGc.
      if (h->release == &ReleaseTokenHold) {
        h->release(h);
        h->release = nullptr;
      }
      h->token = nullptr;
      // Needed once the token is null: ptr is still set, and IsDestroyed would otherwise read the
      // handle as alive.
      h->forgotten = true;
      // lua_rawset consumes a key, so it gets a copy and lua_next keeps the original.
      lua_pushvalue(L, -2);
      lua_pushnil(L);
      lua_rawset(L, cache);  // clearing a visited field is allowed during traversal
      ++forgotten;
    }
    lua_pop(L, 1);  // [-1] key
  }
  lua_pop(L, 1);
  return forgotten;
}

int CachedHandles(lua_State* L) {
  LuaCore& core = LuaCore::Of(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.cacheRef);
  int n = 0;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    ++n;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return n;
}

int HandleGc(lua_State* L) {
  Handle* h = ToHandle(L, 1);
  if (h != nullptr) {
    if (h->release != nullptr) {
      // Cleared before the call so that a second finalizer call does not destroy the payload
      // again.
      auto release = h->release;
      h->release = nullptr;
      release(h);
    }
    // A finalized handle can be reached again (resurrected by another finalizer): it reads as destroyed.
    h->ptr = nullptr;
    h->token = nullptr;
    h->forgotten = true;
  }
  return 0;
}

// The destroyed test comes before toObject, which would otherwise follow a pointer to a dead
// object; a live one named Door reads as Door with its class name in parentheses.
int HandleToString(lua_State* L) {
  Handle* h = ToHandle(L, 1);
  if (h == nullptr) {
    lua_pushliteral(L, "host object");
  } else if (IsDestroyed(h)) {
    lua_pushfstring(L, "%s (destroyed)", h->cls->qualifiedName.c_str());
  } else if (h->cls->toObject != nullptr) {
    lua_pushfstring(L, "%s (%s)", h->cls->toObject(h->ptr)->Name().c_str(), h->cls->qualifiedName.c_str());
  } else {
    lua_pushfstring(L, "%s: %p", h->cls->qualifiedName.c_str(), h->ptr);
  }
  return 1;
}

}  // namespace nuvo::lua_detail
