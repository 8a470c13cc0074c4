#pragma once
// Metamethods through which scripts reach the members of registered classes: reads and writes
// on handles and class tables, construction by calling the class, and the errors for members
// that are missing or kept out of reach.

#include <lua.hpp>

namespace nuvo::lua_detail {

// handle.key, for classes with properties. Upvalues: ClassInfo*, methods, properties, hidden.
int InstanceIndex(lua_State* L);
// handle.key = value. Upvalues: ClassInfo*, methods, properties, hidden.
int InstanceNewIndex(lua_State* L);
// A name missing from a methods-only class's methods table. Upvalues: ClassInfo*, hidden.
int MissingMember(lua_State* L);
// Class.key and Class.key = value for static properties, fields and constants.
// Upvalues: ClassInfo*, static properties, hidden.
int StaticIndex(lua_State* L);
int StaticNewIndex(lua_State* L);
// Class(...): construction. Upvalue: ClassInfo*.
int ConstructCall(lua_State* L);
int ClassToString(lua_State* L);
// The metamethods of a class table that no script has used yet (one metatable shared by all of
// them): the first index, assignment, call, tostring or pairs fills the class table (LuaCore::
// ReadyClassTable) and then does what the filled one does. No upvalues.
int UnusedClassIndex(lua_State* L);
int UnusedClassNewIndex(lua_State* L);
int UnusedClassCall(lua_State* L);
int UnusedClassToString(lua_State* L);
int UnusedClassPairs(lua_State* L);
// Enumeration tables: unknown members and writes are errors. Upvalue: EnumInfo*.
int EnumMissing(lua_State* L);
int EnumNewIndex(lua_State* L);

}  // namespace nuvo::lua_detail
