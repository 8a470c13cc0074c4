#include "engine/lua/lua_sandbox.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/lua/lua_traits_fwd.h"

namespace nuvo::lua_detail {
namespace {

using Member = LuaSandbox::RemovedMember;

// Kept: os.time, os.clock, os.date, os.difftime, debug.traceback, require with package.preload,
// package.loaded, and the whole of string, table, math, utf8 and coroutine.
constexpr std::array kRemoved{
    Member{"", "dofile"},           Member{"", "loadfile"},
    Member{"os", "execute"},        Member{"os", "exit"},            Member{"os", "remove"},
    Member{"os", "rename"},         Member{"os", "tmpname"},         Member{"os", "getenv"},
    Member{"os", "setlocale"},
    Member{"io", "close"},          Member{"io", "flush"},           Member{"io", "input"},
    Member{"io", "lines"},          Member{"io", "open"},            Member{"io", "output"},
    Member{"io", "popen"},          Member{"io", "read"},            Member{"io", "tmpfile"},
    Member{"io", "type"},           Member{"io", "write"},           Member{"io", "stdin"},
    Member{"io", "stdout"},         Member{"io", "stderr"},
    Member{"package", "loadlib"},   Member{"package", "searchpath"},
    Member{"debug", "debug"},       Member{"debug", "gethook"},      Member{"debug", "getinfo"},
    Member{"debug", "getlocal"},    Member{"debug", "getmetatable"}, Member{"debug", "getregistry"},
    Member{"debug", "getupvalue"},  Member{"debug", "getuservalue"}, Member{"debug", "sethook"},
    Member{"debug", "setlocal"},    Member{"debug", "setmetatable"}, Member{"debug", "setupvalue"},
    Member{"debug", "setuservalue"}, Member{"debug", "upvalueid"},   Member{"debug", "upvaluejoin"},
    Member{"debug", "setcstacklimit"},
};

// The script error for a removed member, named in full ("os.execute").
int RaiseRemoved(lua_State* L, const char* fullName) {
  const bool file = std::string_view(fullName).starts_with("io.");
  return luaL_error(L, "%s is not available to scripts: the host's script sandbox removes it%s", fullName,
                    file ? " (files are read and written with GameUtility's Safe file operations)" : "");
}

// A removed global function, called: [upvalue 1] its name.
int RemovedFunction(lua_State* L) { return RaiseRemoved(L, lua_tostring(L, lua_upvalueindex(1))); }

// __index of a library table: [1] the table, [2] the key; [upvalue 1] the library's name,
// [upvalue 2] the set of its removed members. Reading a removed member is the error, so that a
// file value such as io.stdout is refused as clearly as a function.
int LibraryIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
      lua_pushfstring(L, "%s.%s", lua_tostring(L, lua_upvalueindex(1)), lua_tostring(L, 2));
      return RaiseRemoved(L, lua_tostring(L, -1));
    }
  }
  lua_pushnil(L);
  return 1;
}

// load(chunk [, chunkname [, mode [, env]]]) in text mode whatever mode was asked for: a binary
// chunk is not checked by the runtime and a crafted one can corrupt the host's memory.
// [upvalue 1] the standard load.
int TextOnlyLoad(lua_State* L) {
  const int given = lua_gettop(L);
  const int count = std::max(given, 3);  // env is only passed on when the script gave one
  lua_settop(L, count);
  lua_pushliteral(L, "t");
  lua_replace(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, count, LUA_MULTRET);
  return lua_gettop(L);
}

void RestrictLibrary(lua_State* L, std::string_view library) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);  // [-1] loaded modules
  const std::string name(library);
  if (lua_getfield(L, -1, name.c_str()) != LUA_TTABLE) {  // [-1] the library table
    lua_pop(L, 2);
    return;
  }
  lua_newtable(L);  // [-1] removed names
  for (const Member& r : kRemoved) {
    if (r.library != library) continue;
    lua_pushlstring(L, r.name.data(), r.name.size());
    lua_pushnil(L);
    lua_rawset(L, -4);  // gone from the library table
    lua_pushlstring(L, r.name.data(), r.name.size());
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  lua_newtable(L);  // [-1] the library's metatable
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, &LibraryIndex, 2);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -3);
  lua_pop(L, 3);
}

}  // namespace

std::span<const LuaSandbox::RemovedMember> LuaSandbox::Removed() { return kRemoved; }

void LuaSandbox::Apply(lua_State* L) {
  StackRestore restore(L);
  for (std::string_view library : {"os", "io", "package", "debug"}) RestrictLibrary(L, library);

  lua_pushglobaltable(L);  // [-1] _G
  for (const Member& r : kRemoved) {
    if (!r.library.empty()) continue;
    lua_pushlstring(L, r.name.data(), r.name.size());
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &RemovedFunction, 1);
    lua_rawset(L, -3);
  }
  lua_getfield(L, -1, "load");  // [-1] the standard load
  lua_pushcclosure(L, &TextOnlyLoad, 1);
  lua_setfield(L, -2, "load");
  lua_pop(L, 1);

  // Modules come from package.preload and the host's loaders only: the runtime's searchers of Lua
  // files and native libraries on disk are taken out.
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);  // [-1] loaded modules
  if (lua_getfield(L, -1, "package") == LUA_TTABLE &&        // [-1] package
      lua_getfield(L, -1, "searchers") == LUA_TTABLE) {      // [-1] searchers
    for (auto i = static_cast<lua_Integer>(lua_rawlen(L, -1)); i > 1; --i) {
      lua_pushnil(L);
      lua_rawseti(L, -2, i);
    }
  }
}

}  // namespace nuvo::lua_detail
