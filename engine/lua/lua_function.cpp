/*
 * Vets a reference as it becomes a function object, and gives the Call template its error throws
 * and its collection of multiple results.
 */
#include "engine/lua/lua_function.h"

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_traits.h"

namespace nuvo {

LuaFunction::LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {
  // An empty reference or a disposed environment passes unchecked here; Call reports it through
  // ThrowUnusable.
  if (Empty()) return;
  lua_State* L = State();
  if (L == nullptr) return;
  lua_detail::StackRestore restore(L);
  Push(L);
  if (!lua_detail::IsCallable(L, -1)) throw LuaError("the script value is not a function");
}

LuaFunction LuaFunction::FromStack(lua_State* L, int index) { return LuaFunction(LuaRef::FromStack(L, index)); }

void LuaFunction::ThrowUnusable() const {
  if (Empty()) throw LuaError("the callback holds no script function");
  throw LuaError("the Lua environment of this callback was disposed");
}

void LuaFunction::ThrowStackOverflow() { throw LuaError("Lua stack overflow"); }

void LuaFunction::ThrowFailure(lua_State* L) {
  // Copied out while the error value is still on the stack, which Guard cuts back during
  // unwinding.
  std::string message = lua_detail::ErrorText(L, -1);
  throw LuaError(message, lua_detail::TakeTraceback(L), lua_detail::LuaCore::Of(L).limits.TimedOut());
}

std::vector<LuaValue> LuaFunction::AllResults(lua_State* L, int base) {
  std::vector<LuaValue> out;
  // Results replace the function above the handler: with base 1 and three results, they lie at 2
  // to 4.
  for (int i = base + 1; i <= lua_gettop(L); ++i) out.push_back(LuaValue::FromStack(L, i));
  return out;
}

void LuaFunction::ThrowResultMismatch(lua_State* L, const std::string& expected) {
  throw LuaError(std::string("the script function returned a ") + luaL_typename(L, -1) + " where the host expects " +
                 expected);
}

}  // namespace nuvo
