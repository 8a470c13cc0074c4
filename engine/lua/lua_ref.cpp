/*
 * Parks each script value in the Lua registry and keeps its slot number beside a shared pointer to
 * the environment. Copying registers the value again under a slot of its own, moving hands the
 * slot over, and Reset gives it back, so every slot has one owner. Once the environment is closed,
 * copies come out empty and Push throws.
 */
#include "engine/lua/lua_ref.h"

#include <utility>

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"

namespace nuvo {

LuaRef::LuaRef(const LuaRef& other) {
  if (other.core_ != nullptr && other.core_->IsOpen()) {
    lua_State* L = other.core_->State();
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);  // [-1] the value
    ref_ = other.core_->Ref(L, -1);
    lua_pop(L, 1);
    core_ = other.core_;
  }
}

LuaRef& LuaRef::operator=(const LuaRef& other) {
  if (this != &other) {
    // The new slot is taken before the old one is released, so a copy that throws leaves this
    // reference unchanged.
    LuaRef copy(other);
    *this = std::move(copy);
  }
  return *this;
}

LuaRef::LuaRef(LuaRef&& other) noexcept
    : core_(std::move(other.core_)), ref_(std::exchange(other.ref_, LUA_NOREF)) {}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
  if (this != &other) {
    Reset();
    core_ = std::move(other.core_);
    ref_ = std::exchange(other.ref_, LUA_NOREF);
  }
  return *this;
}

LuaRef::~LuaRef() { Reset(); }

LuaRef LuaRef::FromStack(lua_State* L, int index) {
  LuaRef r;
  if (lua_isnoneornil(L, index)) return r;
  lua_detail::LuaCore& core = lua_detail::LuaCore::Of(L);
  r.ref_ = core.Ref(L, index);
  r.core_ = core.shared_from_this();
  return r;
}

bool LuaRef::IsAlive() const { return core_ != nullptr && core_->IsOpen(); }

int LuaRef::Type() const {
  if (!IsAlive()) return LUA_TNONE;
  lua_State* L = core_->State();
  int type = lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  lua_pop(L, 1);
  return type;
}

void LuaRef::Push(lua_State* L) const {
  if (core_ == nullptr) {
    lua_pushnil(L);
    return;
  }
  if (!core_->IsOpen()) throw LuaError("the Lua environment of this script value was disposed");
  // Slot numbers mean something only within one environment; elsewhere the same number could name
  // an unrelated value.
  if (&lua_detail::LuaCore::Of(L) != core_.get())
    throw LuaError("a script value of one Lua environment cannot be used in another");
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

lua_State* LuaRef::State() const { return core_ != nullptr ? core_->State() : nullptr; }

void LuaRef::Reset() {
  if (core_ != nullptr) {
    // The slot goes back first, because dropping core_ may destroy the environment.
    core_->Unref(ref_);
    ref_ = LUA_NOREF;
    core_.reset();
  }
}

bool LuaRef::SameValue(const LuaRef& other) const {
  if (core_ != other.core_) return false;
  if (core_ == nullptr) return true;
  // The values can no longer be read, so only slot numbers are compared: slots 5 and 9 count as
  // different even if both held one table.
  if (!core_->IsOpen()) return ref_ == other.ref_;
  lua_State* L = core_->State();
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

}  // namespace nuvo
