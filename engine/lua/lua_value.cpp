/*
 * Converts script values between the Lua stack and a tagged variant on the host side. FromStack
 * and the LuaRef constructor choose the tag and the variant alternative together, and the
 * accessors, Ref and Push rely on that pairing: a tag set without its matching alternative would
 * make std::get throw std::bad_variant_access instead of LuaError. The As accessors test the tag
 * first, so a mismatch is reported with the script type's name.
 */
#include "engine/lua/lua_value.h"

#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"
#include "engine/lua/lua_table.h"

namespace nuvo {
namespace {

// Light userdata has no case of its own and falls to Userdata through the default, as full
// userdata does.
LuaValue::Type TypeOfRef(int luaType) {
  switch (luaType) {
    case LUA_TTABLE: return LuaValue::Type::Table;
    case LUA_TFUNCTION: return LuaValue::Type::Function;
    case LUA_TTHREAD: return LuaValue::Type::Thread;
    default: return LuaValue::Type::Userdata;
  }
}

}  // namespace

// An empty or nil reference returns early and leaves the defaults, so nil is stored as Nil with no
// LuaRef behind it.
LuaValue::LuaValue(const LuaRef& ref) {
  const int type = ref.Type();
  if (type == LUA_TNONE || type == LUA_TNIL) return;
  type_ = TypeOfRef(type);
  value_ = ref;
}

LuaValue LuaValue::FromStack(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return LuaValue();
    case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      // Keeps Lua's two number subtypes apart: 3 becomes Integer, 3.0 becomes Number. The switch
      // looks at the actual type, so the string "3" stays a String.
      if (lua_isinteger(L, index)) return LuaValue(static_cast<lua_Integer>(lua_tointeger(L, index)));
      return LuaValue(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING: {
      std::size_t n = 0;
      // The explicit length keeps zero bytes inside the string. The slot already holds a string,
      // so lua_tolstring does not convert it in place.
      const char* s = lua_tolstring(L, index, &n);
      return LuaValue(std::string(s, n));
    }
    default: {
      LuaValue v;
      v.type_ = TypeOfRef(lua_type(L, index));
      v.value_ = LuaRef::FromStack(L, index);
      return v;
    }
  }
}

const char* LuaValue::TypeName() const {
  switch (type_) {
    case Type::Nil: return "nil";
    case Type::Boolean: return "boolean";
    case Type::Integer:
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Table: return "table";
    case Type::Function: return "function";
    case Type::Userdata: return "userdata";
    case Type::Thread: return "thread";
  }
  return "?";
}

bool LuaValue::Truthy() const {
  if (type_ == Type::Nil) return false;
  if (type_ == Type::Boolean) return std::get<bool>(value_);
  return true;
}

bool LuaValue::AsBoolean() const {
  if (type_ != Type::Boolean) throw LuaError(std::string("expected a boolean, got a ") + TypeName());
  return std::get<bool>(value_);
}

lua_Integer LuaValue::AsInteger() const {
  if (type_ == Type::Integer) return std::get<lua_Integer>(value_);
  if (type_ == Type::Number) {
    const double d = std::get<double>(value_);
    lua_Integer i = 0;
    // lua_numbertointeger checks only the range and truncates, so the comparison is what rejects
    // fractions: 4.0 gives 4, while 2.5 gives 2, differs, and ends as "got 2.500000".
    if (lua_numbertointeger(d, &i) && static_cast<double>(i) == d) return i;
    throw LuaError("expected an integer, got " + std::to_string(d));
  }
  throw LuaError(std::string("expected an integer, got a ") + TypeName());
}

double LuaValue::AsNumber() const {
  if (type_ == Type::Integer) return static_cast<double>(std::get<lua_Integer>(value_));
  if (type_ == Type::Number) return std::get<double>(value_);
  throw LuaError(std::string("expected a number, got a ") + TypeName());
}

const std::string& LuaValue::AsString() const {
  if (type_ != Type::String) throw LuaError(std::string("expected a string, got a ") + TypeName());
  return std::get<std::string>(value_);
}

LuaTable LuaValue::AsTable() const {
  if (type_ != Type::Table) throw LuaError(std::string("expected a table, got a ") + TypeName());
  return LuaTable(std::get<LuaRef>(value_));
}

LuaFunction LuaValue::AsFunction() const {
  // Tables and userdata pass because they may carry __call; whether they do is not checked here.
  if (type_ != Type::Function && type_ != Type::Table && type_ != Type::Userdata)
    throw LuaError(std::string("expected a function, got a ") + TypeName());
  return LuaFunction(std::get<LuaRef>(value_));
}

const LuaRef& LuaValue::Ref() const {
  // A shared empty reference lets Ref return by reference for plain values too; As then finds no
  // state and converts them directly.
  static const LuaRef kEmpty;
  if (const auto* ref = std::get_if<LuaRef>(&value_)) return *ref;
  return kEmpty;
}

void LuaValue::Push(lua_State* L) const {
  switch (type_) {
    case Type::Nil: lua_pushnil(L); break;
    case Type::Boolean: lua_pushboolean(L, std::get<bool>(value_) ? 1 : 0); break;
    case Type::Integer: lua_pushinteger(L, std::get<lua_Integer>(value_)); break;
    case Type::Number: lua_pushnumber(L, std::get<double>(value_)); break;
    case Type::String: {
      const auto& s = std::get<std::string>(value_);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    default: std::get<LuaRef>(value_).Push(L); break;
  }
}

}  // namespace nuvo
