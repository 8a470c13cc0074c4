#include "engine/lua/lua_function.h"

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_traits.h"

namespace nuvo {

LuaFunction::LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {
  if (Empty()) return;
  lua_State* L = State();
  if (L == nullptr) return;
  lua_detail::StackRestore restore(L);
  Push(L);
  if (!lua_detail::IsCallable(L, -1)) throw LuaError("the script value is not a function");
}

LuaFunction LuaFunction::FromStack(lua_State* L, int index) { return LuaFunction(LuaRef::FromStack(L, index)); }

LuaFunction::Frame::Frame(const LuaFunction& function) : L(nullptr), base_(0), depth_(nullptr) {
  if (function.Empty()) throw LuaError("the callback holds no script function");
  if (!function.IsAlive()) throw LuaError("the Lua environment of this callback was disposed");
  lua_detail::LuaCore& core = *function.core_;
  L = core.State();
  if (!lua_checkstack(L, 24)) throw LuaError("Lua stack overflow");
  base_ = lua_gettop(L) + 1;
  lua_pushcfunction(L, &lua_detail::MessageHandler);  // [base] handler
  function.Push(L);                                   // [base + 1] function
  depth_ = &core.runDepth;
  ++*depth_;
}

LuaFunction::Frame::~Frame() {
  if (depth_ != nullptr) --*depth_;
  if (L != nullptr) lua_settop(L, base_ - 1);
}

void LuaFunction::Frame::Run(int nargs, int nresults) {
  if (lua_pcall(L, nargs, nresults, base_) != LUA_OK) {
    std::string message = lua_detail::ErrorText(L, -1);
    throw LuaError(message, lua_detail::TakeTraceback(L));
  }
}

std::vector<LuaValue> LuaFunction::Frame::AllResults() const {
  std::vector<LuaValue> out;
  for (int i = base_ + 1; i <= lua_gettop(L); ++i) out.push_back(LuaValue::FromStack(L, i));
  return out;
}

void LuaFunction::Frame::ThrowResultMismatch(const std::string& expected) const {
  throw LuaError(std::string("the script function returned a ") + luaL_typename(L, -1) + " where the host expects " +
                 expected);
}

}  // namespace nuvo
