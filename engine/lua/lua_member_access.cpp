#include "engine/lua/lua_member_access.h"

#include "engine/lua/lua_class_info.h"
#include "engine/lua/lua_core.h"
#include "engine/lua/lua_invoke.h"

// These functions raise Lua errors directly, so they keep no C++ object with a destructor alive:
// every failure text is either formatted by Lua or was stored by the accessor beforehand.

namespace nuvo::lua_detail {
namespace {

const ClassInfo* UpvalueClass(lua_State* L) {
  return static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
}

const char* KeyText(lua_State* L, int key) {
  if (lua_type(L, key) == LUA_TSTRING) return lua_tostring(L, key);
  return luaL_tolstring(L, key, nullptr);
}

bool IsHidden(lua_State* L, int hiddenTable, int key) {
  lua_pushvalue(L, key);
  const bool hidden = lua_rawget(L, hiddenTable) != LUA_TNIL;
  lua_pop(L, 1);
  return hidden;
}

int RaiseMissing(lua_State* L, const char* className, int hiddenTable, int key) {
  if (IsHidden(L, hiddenTable, key))
    return luaL_error(L, "%s.%s is not accessible from scripts", className, KeyText(L, key));
  return luaL_error(L, "%s has no member '%s'", className, KeyText(L, key));
}

// Looks `key` up in a properties table; the PropertyInfo or null.
const PropertyInfo* FindProperty(lua_State* L, int properties, int key) {
  lua_pushvalue(L, key);
  const PropertyInfo* p = nullptr;
  if (lua_rawget(L, properties) == LUA_TLIGHTUSERDATA) p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return p;
}

int Read(lua_State* L, const PropertyInfo* p) {
  if (p->get == nullptr) return luaL_error(L, "%s.%s cannot be read", p->owner->qualifiedName.c_str(), p->name.c_str());
  const int n = p->get(L, *p);
  if (n == kRaise) return LuaCore::RaisePending(L);
  return n;
}

int Write(lua_State* L, const PropertyInfo* p) {
  if (p->set == nullptr) return luaL_error(L, "%s.%s is read-only", p->owner->qualifiedName.c_str(), p->name.c_str());
  if (p->set(L, *p) == kRaise) return LuaCore::RaisePending(L);
  return 0;
}

}  // namespace

int InstanceIndex(lua_State* L) {
  lua_settop(L, 2);  // [1] handle, [2] key
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) return 1;  // a method
  lua_pop(L, 1);
  if (const PropertyInfo* p = FindProperty(L, lua_upvalueindex(3), 2)) return Read(L, p);
  return RaiseMissing(L, UpvalueClass(L)->qualifiedName.c_str(), lua_upvalueindex(4), 2);
}

int InstanceNewIndex(lua_State* L) {
  lua_settop(L, 3);  // [1] handle, [2] key, [3] value
  const ClassInfo* info = UpvalueClass(L);
  if (const PropertyInfo* p = FindProperty(L, lua_upvalueindex(3), 2)) return Write(L, p);
  lua_pushvalue(L, 2);
  const bool isMethod = lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL;
  lua_pop(L, 1);
  if (isMethod) return luaL_error(L, "cannot assign to the method %s.%s", info->qualifiedName.c_str(), KeyText(L, 2));
  return RaiseMissing(L, info->qualifiedName.c_str(), lua_upvalueindex(4), 2);
}

int MissingMember(lua_State* L) {
  // [1] the methods table, [2] key
  return RaiseMissing(L, UpvalueClass(L)->qualifiedName.c_str(), lua_upvalueindex(2), 2);
}

namespace {

int StaticIndexOf(lua_State* L, const ClassInfo* info, int staticProperties, int hidden) {
  // [1] class table, [2] key
  if (const PropertyInfo* p = FindProperty(L, staticProperties, 2)) return Read(L, p);
  return RaiseMissing(L, info->qualifiedName.c_str(), hidden, 2);
}

int StaticNewIndexOf(lua_State* L, const ClassInfo* info, int staticProperties, int hidden) {
  // [1] class table, [2] key, [3] value
  if (const PropertyInfo* p = FindProperty(L, staticProperties, 2)) return Write(L, p);
  return RaiseMissing(L, info->qualifiedName.c_str(), hidden, 2);
}

int ConstructCallOf(lua_State* L, const ClassInfo* info) {
  // [1] class table, [2...] arguments
  const int nargs = lua_gettop(L) - 1;
  int n = kRaise;
  if (nargs == 0 && info->construct != nullptr) {
    n = info->construct(L);
  } else if (!info->constructorInfo.overloads.empty()) {
    n = Dispatch(L, info->constructorInfo);
  } else if (info->construct != nullptr) {
    return luaL_error(L, "%s() takes no arguments", info->qualifiedName.c_str());
  } else {
    return luaL_error(L, "%s cannot be created from scripts", info->qualifiedName.c_str());
  }
  if (n == kRaise) return LuaCore::RaisePending(L);
  return n;
}

int ClassToStringOf(lua_State* L, const ClassInfo* info) {
  lua_pushfstring(L, "class %s", info->qualifiedName.c_str());
  return 1;
}

// The class of the class table at [1], its static side filled now if this is its first use.
const ClassInfo* ReadyClass(lua_State* L) {
  const ClassInfo* info = LuaCore::Of(L).ReadyClassTable(L, 1);
  if (info == nullptr) luaL_error(L, "the table is not the class table of a host class");
  return info;
}

}  // namespace

int StaticIndex(lua_State* L) {
  lua_settop(L, 2);  // [1] class table, [2] key
  return StaticIndexOf(L, UpvalueClass(L), lua_upvalueindex(2), lua_upvalueindex(3));
}

int StaticNewIndex(lua_State* L) {
  lua_settop(L, 3);  // [1] class table, [2] key, [3] value
  return StaticNewIndexOf(L, UpvalueClass(L), lua_upvalueindex(2), lua_upvalueindex(3));
}

int ConstructCall(lua_State* L) { return ConstructCallOf(L, UpvalueClass(L)); }

int ClassToString(lua_State* L) { return ClassToStringOf(L, UpvalueClass(L)); }

// The first use of a class table fills it (its static methods, its own metatable) and then does
// what the filled table would have done, in the same call, so errors name the script's line.

int UnusedClassIndex(lua_State* L) {
  lua_settop(L, 2);  // [1] class table, [2] key
  const ClassInfo* info = ReadyClass(L);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, 1) != LUA_TNIL) return 1;  // a static method
  lua_pop(L, 1);
  LuaCore::Of(L).PushStaticLookups(L, *info);  // [3] static properties, [4] hidden
  return StaticIndexOf(L, info, 3, 4);
}

int UnusedClassNewIndex(lua_State* L) {
  lua_settop(L, 3);  // [1] class table, [2] key, [3] value
  const ClassInfo* info = ReadyClass(L);
  lua_pushvalue(L, 2);
  const bool present = lua_rawget(L, 1) != LUA_TNIL;
  lua_pop(L, 1);
  if (present) {  // a static method: the filled table takes the value itself
    lua_rawset(L, 1);
    return 0;
  }
  LuaCore::Of(L).PushStaticLookups(L, *info);  // [4] static properties, [5] hidden
  return StaticNewIndexOf(L, info, 4, 5);
}

int UnusedClassCall(lua_State* L) { return ConstructCallOf(L, ReadyClass(L)); }

int UnusedClassToString(lua_State* L) { return ClassToStringOf(L, ReadyClass(L)); }

int UnusedClassPairs(lua_State* L) {
  lua_settop(L, 1);  // [1] class table
  ReadyClass(L);
  // What pairs gives for a table without __pairs, as the filled table has none.
  LuaCore::Of(L).PushNext(L);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

int EnumMissing(lua_State* L) {
  const auto* info = static_cast<const EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return luaL_error(L, "%s has no member '%s'", info->qualifiedName.c_str(), KeyText(L, 2));
}

int EnumNewIndex(lua_State* L) {
  const auto* info = static_cast<const EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return luaL_error(L, "%s cannot be changed", info->qualifiedName.c_str());
}

}  // namespace nuvo::lua_detail
