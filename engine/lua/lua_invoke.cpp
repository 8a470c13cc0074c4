/*
 * Carries a script call from a Lua closure to the overload that fits, and words the failures. A
 * closure holds its MethodInfo as a light userdata upvalue; the trampoline reads it, Dispatch
 * picks and runs an overload, and a kRaise result leads to LuaCore::RaisePending. The Fail
 * functions build their text inside a try block, fall back to a shorter one if that throws, and
 * return kRaise without raising. Operators take a similar route, with entries of their own for
 * negation and equality.
 */
#include "engine/lua/lua_invoke.h"

#include "engine/lua/lua_core.h"

namespace nuvo::lua_detail {
namespace {

// "string", "integer", "Zel_Framework.Manifest" (handles), "destroyed GameObject".
std::string ValueTypeName(lua_State* L, int index) {
  if (Handle* h = ToHandle(L, index)) return IsDestroyed(h) ? "destroyed " + h->cls->qualifiedName : h->cls->qualifiedName;
  if (lua_type(L, index) == LUA_TNUMBER) return lua_isinteger(L, index) ? "integer" : "number";
  if (ArrayBox* box = ToArrayBox(L, index)) return box->ops != nullptr ? box->ops->name() : "array";
  return luaL_typename(L, index);
}

// With self, 3 and "a" on the stack and first = 2, this gives (integer, string); no arguments give
// ().
std::string GivenTypes(lua_State* L, int first) {
  std::string out = "(";
  for (int i = first; i <= lua_gettop(L); ++i) {
    if (i > first) out += ", ";
    out += ValueTypeName(L, i);
  }
  return out + ")";
}

}  // namespace

bool IsCallable(lua_State* L, int index) noexcept {
  const int type = lua_type(L, index);
  if (type == LUA_TFUNCTION) return true;
  if (type != LUA_TTABLE && type != LUA_TUSERDATA) return false;
  if (!lua_checkstack(L, 1)) return false;
  const bool callable = luaL_getmetafield(L, index, "__call") != LUA_TNIL;
  if (callable) lua_pop(L, 1);
  return callable;
}

int FailMismatch(lua_State* L, const MethodInfo& method) noexcept {
  try {
    std::string expected;
    for (const Overload& o : method.overloads) {
      if (!expected.empty()) expected += " or ";
      expected += o.describe();
    }
    // Instance methods and constructors have the object or the class table at index 1.
    const bool selfFirst = !method.isStatic || method.name.empty();
    return StoreFailure(L, MemberName(method) + " expects " + expected + " but got " + GivenTypes(L, selfFirst ? 2 : 1));
  } catch (...) {
    return StoreFailure(L, "arguments fit no overload");
  }
}

int FailBadSelf(lua_State* L, const MethodInfo& method) noexcept {
  try {
    return StoreFailure(L, MemberName(method) + " must be called on a " + method.owner->qualifiedName + " (use ':'), got " +
                        (lua_gettop(L) >= 1 ? ValueTypeName(L, 1) : std::string("nothing")));
  } catch (...) {
    return StoreFailure(L, "method called without its object");
  }
}

int FailMember(lua_State* L, const std::string& member, const char* what) noexcept {
  try {
    return StoreFailure(L, member + ": " + what);
  } catch (...) {
    return StoreFailure(L, what);
  }
}

int FailArgument(lua_State* L, const MethodInfo& method, int argument, const char* what) noexcept {
  try {
    return StoreFailure(L, MemberName(method) + ": argument #" + std::to_string(argument) + ": " + what);
  } catch (...) {
    return StoreFailure(L, what);
  }
}

int FailPropertyValue(lua_State* L, const PropertyInfo& property, const std::string& expected) noexcept {
  try {
    return StoreFailure(L, MemberName(property) + " expects " + expected + " but got " + ValueTypeName(L, 3));
  } catch (...) {
    return StoreFailure(L, "wrong value type");
  }
}

int FailPropertySelf(lua_State* L, const PropertyInfo& property) noexcept {
  try {
    return StoreFailure(L, MemberName(property) + " needs a " + property.owner->qualifiedName + ", got " + ValueTypeName(L, 1));
  } catch (...) {
    return StoreFailure(L, "property read without its object");
  }
}

int Dispatch(lua_State* L, const MethodInfo& method) noexcept {
  const auto& overloads = method.overloads;
  // A lone overload checks its own arguments while converting them, so calling match first would
  // test them twice.
  if (overloads.size() == 1) return overloads.front().invoke(L, overloads.front());
  for (const Overload& o : overloads)
    if (o.match(L)) return o.invoke(L, o);
  // Nothing fitted: a wrong or absent object is reported ahead of the arguments, since they may be
  // right.
  if (!method.isStatic) {
    Handle* h = ToHandle(L, 1);
    if (h == nullptr || !IsA(h->cls, method.owner)) return FailBadSelf(L, method);
  }
  return FailMismatch(L, method);
}

int MethodTrampoline(lua_State* L) {
  const auto* method = static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  // Only a pointer and a plain int live in this frame when RaisePending jumps out, so no
  // destructor is skipped.
  const int n = Dispatch(L, *method);
  if (n != kRaise) return n;
  return LuaCore::RaisePending(L);
}

void PushMethod(lua_State* L, const MethodInfo& method) {
  // Stored as a bare address, so the MethodInfo must stay in place as long as the closure can be
  // called.
  lua_pushlightuserdata(L, const_cast<MethodInfo*>(&method));
  lua_pushcclosure(L, &MethodTrampoline, 1);
}

namespace {

// Lua passes the operand twice to "__unm": the overloads take it once.
int UnaryTrampoline(lua_State* L) {
  // Without the cut, an instance overload with no parameters would count 2 - 1 = 1 argument
  // against a maximum of 0 and be refused.
  lua_settop(L, 1);
  return MethodTrampoline(L);
}

// Values of unrelated types are simply not equal.
int EqualTrampoline(lua_State* L) {
  const auto* method = static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_settop(L, 2);
  // Match is asked even for a single overload, as its invoke would report a mismatch as an error
  // instead of leaving equality false.
  for (const Overload& o : method->overloads)
    if (o.match(L)) {
      const int n = o.invoke(L, o);
      if (n != kRaise) return n;
      return LuaCore::RaisePending(L);
    }
  lua_pushboolean(L, 0);
  return 1;
}

}  // namespace

bool IsOperatorName(std::string_view name) {
  for (std::string_view known : {"__add", "__sub", "__mul", "__div", "__unm", "__eq", "__tostring"})
    if (name == known) return true;
  return false;
}

// The two special entries are chosen by name; the other operators take their operands as an
// ordinary method call does.
void PushOperator(lua_State* L, const MethodInfo& method) {
  lua_pushlightuserdata(L, const_cast<MethodInfo*>(&method));
  if (method.name == "__unm")
    lua_pushcclosure(L, &UnaryTrampoline, 1);
  else if (method.name == "__eq")
    lua_pushcclosure(L, &EqualTrampoline, 1);
  else
    lua_pushcclosure(L, &MethodTrampoline, 1);
}

}  // namespace nuvo::lua_detail
