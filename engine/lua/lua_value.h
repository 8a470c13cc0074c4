#pragma once
// Any script value on the host side: nil, a boolean, a number, a string (held by value), or a
// table, function, userdata or coroutine (held through a LuaRef).

#include <lua.hpp>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/lua/lua_ref.h"
#include "engine/lua/lua_traits_fwd.h"

namespace nuvo {

class LuaTable;
class LuaFunction;

class LuaValue {
 public:
  enum class Type { Nil, Boolean, Integer, Number, String, Table, Function, Userdata, Thread };

  LuaValue() = default;
  LuaValue(std::nullptr_t) {}
  LuaValue(bool value) : type_(Type::Boolean), value_(value) {}
  LuaValue(int value) : type_(Type::Integer), value_(static_cast<lua_Integer>(value)) {}
  LuaValue(lua_Integer value) : type_(Type::Integer), value_(value) {}
  LuaValue(double value) : type_(Type::Number), value_(value) {}
  LuaValue(std::string value) : type_(Type::String), value_(std::move(value)) {}
  LuaValue(std::string_view value) : LuaValue(std::string(value)) {}
  LuaValue(const char* value) : LuaValue(std::string(value)) {}
  LuaValue(const LuaRef& ref);

  static LuaValue FromStack(lua_State* L, int index);

  Type GetType() const { return type_; }
  // "nil", "boolean", "number", "string", "table", "function", "userdata", "thread".
  const char* TypeName() const;
  bool IsNil() const { return type_ == Type::Nil; }
  bool IsNumber() const { return type_ == Type::Integer || type_ == Type::Number; }
  bool IsString() const { return type_ == Type::String; }
  bool IsTable() const { return type_ == Type::Table; }
  bool IsFunction() const { return type_ == Type::Function; }

  // Lua truth: everything but nil and false.
  bool Truthy() const;
  // These fail with LuaError when the value has another type.
  bool AsBoolean() const;
  lua_Integer AsInteger() const;  // also a float with an integral value
  double AsNumber() const;
  const std::string& AsString() const;
  LuaTable AsTable() const;
  LuaFunction AsFunction() const;
  // Any type the binding converts (host objects, arrays, ...); LuaError when the value does not fit.
  template <class T>
  T As() const;

  // The reference behind a table, function, userdata or coroutine (empty for the other types).
  const LuaRef& Ref() const;

  void Push(lua_State* L) const;

 private:
  Type type_ = Type::Nil;
  std::variant<std::monostate, bool, lua_Integer, double, std::string, LuaRef> value_;
};

// A host member's last parameter that takes all remaining script arguments, however many.
struct LuaRestArgs {
  std::vector<LuaValue> values;
};

}  // namespace nuvo
