#pragma once
// How host values cross the binding: texts, booleans, numbers, enumerations, host objects
// (handles), arrays, optional values, script values and callbacks. Every `Is` only looks;
// every `To` may throw LuaError (a destroyed object), never raises a Lua error.

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/lua/lua_array.h"
#include "engine/lua/lua_class_info.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"
#include "engine/lua/lua_handle.h"
#include "engine/lua/lua_ref.h"
#include "engine/lua/lua_table.h"
#include "engine/lua/lua_traits_fwd.h"
#include "engine/lua/lua_value.h"

namespace nuvo {
namespace lua_detail {

// A host argument the binding could not take; the invoker names the argument's position.
class ArgumentError : public LuaError {
 public:
  using LuaError::LuaError;
};

// "Zel_Framework.ResourceManager", or a description of an unregistered type.
template <class T>
std::string ClassName() {
  const ClassInfo* cls = ClassSlot<T>();
  return cls != nullptr ? cls->qualifiedName : UnregisteredName(typeid(T));
}

// A function, or a table or userdata with __call.
bool IsCallable(lua_State* L, int index) noexcept;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Types whose parameters may be left out or given nil.
template <class T>
inline constexpr bool kAcceptsNil = IsOptional<T>::value || std::is_same_v<T, LuaValue>;

template <class T>
inline constexpr bool kIsHandleType = requires { LuaTraits<T>::kHandle; };

template <class T>
void PushPtr(lua_State* L, T* p) {
  if (p == nullptr) {
    lua_pushnil(L);
    return;
  }
  if constexpr (std::is_base_of_v<Object, T>) {
    PushObject(L, ClassSlot<T>(), p, static_cast<Object*>(p));
  } else {
    const ClassInfo* cls = ClassSlot<T>();
    if (cls == nullptr) throw LuaError(UnregisteredName(typeid(T)) + " cannot be passed to scripts");
    PushPointer(L, cls, p);
  }
}

// The object behind a handle of T (or a class derived from it); throws for a destroyed one.
template <class T>
T* HandleTarget(lua_State* L, int index) {
  Handle* h = ToHandle(L, index);
  if (IsDestroyed(h)) throw ArgumentError("the " + h->cls->qualifiedName + " was destroyed");
  return static_cast<T*>(CastTo(h->cls, h->ptr, ClassSlot<T>()));
}

template <class T>
bool IsHandleOf(lua_State* L, int index) {
  const ClassInfo* target = ClassSlot<T>();
  Handle* h = ToHandle(L, index);
  return h != nullptr && target != nullptr && IsA(h->cls, target);
}

}  // namespace lua_detail

// Host values by value (records such as AppVersion): a handle owning a copy.
template <class T, class Enable>
struct LuaTraits {
  static_assert(std::is_class_v<T>, "this type cannot cross the Lua binding");
  static constexpr bool kHandle = true;
  static std::string Name() { return lua_detail::ClassName<T>(); }
  static bool Is(lua_State* L, int index) { return lua_detail::IsHandleOf<T>(L, index); }
  static T To(lua_State* L, int index) { return *lua_detail::HandleTarget<T>(L, index); }
  template <class U>
  static int Push(lua_State* L, U&& value) {
    static_assert(!std::is_base_of_v<Object, T>, "engine objects cross the binding by pointer");
    const lua_detail::ClassInfo* cls = lua_detail::ClassSlot<T>();
    if (cls == nullptr) throw LuaError(Name() + " cannot be passed to scripts");
    lua_detail::PushValue(L, cls, std::forward<U>(value));
    return 1;
  }
};

// Host objects by pointer: the host owns them. Nil is not an object.
template <class T>
struct LuaTraits<T*> {
  using Bare = std::remove_const_t<T>;
  static std::string Name() { return lua_detail::ClassName<Bare>(); }
  static bool Is(lua_State* L, int index) { return lua_detail::IsHandleOf<Bare>(L, index); }
  static T* To(lua_State* L, int index) { return lua_detail::HandleTarget<Bare>(L, index); }
  // Is and To in one look at the handle (the call path).
  static bool TryTo(lua_State* L, int index, T*& out) {
    lua_detail::Handle* h = lua_detail::ToHandle(L, index);
    const lua_detail::ClassInfo* target = lua_detail::ClassSlot<Bare>();
    if (h == nullptr || target == nullptr || !lua_detail::IsA(h->cls, target)) return false;
    if (lua_detail::IsDestroyed(h)) throw lua_detail::ArgumentError("the " + h->cls->qualifiedName + " was destroyed");
    out = static_cast<T*>(lua_detail::CastTo(h->cls, h->ptr, target));
    return true;
  }
  static int Push(lua_State* L, T* value) {
    lua_detail::PushPtr<Bare>(L, const_cast<Bare*>(value));
    return 1;
  }
};

// Weak handles: nil and destroyed objects give an empty Ref.
template <class T>
struct LuaTraits<Ref<T>> {
  static std::string Name() { return lua_detail::ClassName<T>() + " or nil"; }
  static bool Is(lua_State* L, int index) { return lua_isnil(L, index) || lua_detail::IsHandleOf<T>(L, index); }
  static Ref<T> To(lua_State* L, int index) {
    lua_detail::Handle* h = lua_detail::ToHandle(L, index);
    if (h == nullptr || lua_detail::IsDestroyed(h)) return Ref<T>();
    return Ref<T>(static_cast<T*>(lua_detail::CastTo(h->cls, h->ptr, lua_detail::ClassSlot<T>())));
  }
  static int Push(lua_State* L, const Ref<T>& value) {
    lua_detail::PushPtr<T>(L, value.Get());
    return 1;
  }
};

// Shared ownership: the handle keeps the object alive while scripts hold it.
template <class T>
struct LuaTraits<std::shared_ptr<T>> {
  using Bare = std::remove_const_t<T>;
  static std::string Name() { return lua_detail::ClassName<Bare>(); }
  static bool Is(lua_State* L, int index) { return lua_isnil(L, index) || lua_detail::IsHandleOf<Bare>(L, index); }
  static std::shared_ptr<T> To(lua_State* L, int index) {
    if (lua_isnil(L, index)) return nullptr;
    Bare* target = lua_detail::HandleTarget<Bare>(L, index);
    std::shared_ptr<void> owner = lua_detail::SharedOwner(lua_detail::ToHandle(L, index));
    if (owner == nullptr) throw lua_detail::ArgumentError("this " + Name() + " is not shared with the host");
    return std::shared_ptr<T>(owner, target);
  }
  static int Push(lua_State* L, const std::shared_ptr<T>& value) {
    if (value == nullptr) {
      lua_pushnil(L);
      return 1;
    }
    const lua_detail::ClassInfo* cls = lua_detail::ClassSlot<Bare>();
    if (cls == nullptr) throw LuaError(Name() + " cannot be passed to scripts");
    Object* object = nullptr;
    if constexpr (std::is_base_of_v<Object, Bare>) object = const_cast<Bare*>(value.get());
    lua_detail::PushShared(L, cls, std::const_pointer_cast<Bare>(value), const_cast<Bare*>(value.get()), object);
    return 1;
  }
};

template <>
struct LuaTraits<bool> {
  static std::string Name() { return "boolean"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
  static bool To(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
  static int Push(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
  }
};

// Integers: numbers with an integral value inside the type's range.
template <class T>
struct LuaTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return "integer"; }
  static bool Is(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    int ok = 0;
    lua_Integer v = lua_tointegerx(L, index, &ok);
    if (ok == 0) return false;
    if constexpr (std::is_signed_v<T>) {
      return v >= static_cast<lua_Integer>(std::numeric_limits<T>::min()) &&
             v <= static_cast<lua_Integer>(std::numeric_limits<T>::max());
    } else {
      return v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<T>::max();
    }
  }
  static T To(lua_State* L, int index) { return static_cast<T>(lua_tointegerx(L, index, nullptr)); }
  static bool TryTo(lua_State* L, int index, T& out) {
    int ok = 0;
    const lua_Integer v = lua_tointegerx(L, index, &ok);  // also converts strings: the type check follows
    if (ok == 0 || lua_type(L, index) != LUA_TNUMBER) return false;
    if constexpr (std::is_signed_v<T>) {
      if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) || v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
        return false;
    } else {
      if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) return false;
    }
    out = static_cast<T>(v);
    return true;
  }
  static int Push(lua_State* L, T value) {
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    return 1;
  }
};

template <class T>
struct LuaTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string Name() { return "number"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
  static T To(lua_State* L, int index) { return static_cast<T>(lua_tonumberx(L, index, nullptr)); }
  static int Push(lua_State* L, T value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
  }
};

// Enumerations: a member (a number) or the member's name.
template <class E>
struct LuaTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static std::string Name() {
    const lua_detail::EnumInfo* e = lua_detail::EnumSlot<E>();
    return e != nullptr ? e->qualifiedName : "integer";
  }
  static bool Is(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
      const lua_detail::EnumInfo* e = lua_detail::EnumSlot<E>();
      std::size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return e != nullptr && e->Find(std::string_view(s, n)) != nullptr;
    }
    return LuaTraits<U>::Is(L, index);
  }
  static E To(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
      std::size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return static_cast<E>(*lua_detail::EnumSlot<E>()->Find(std::string_view(s, n)));
    }
    return static_cast<E>(LuaTraits<U>::To(L, index));
  }
  static int Push(lua_State* L, E value) {
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    return 1;
  }
};

template <>
struct LuaTraits<std::string> {
  static std::string Name() { return "string"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
  static std::string To(lua_State* L, int index) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
  }
  static int Push(lua_State* L, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
    return 1;
  }
};

// Points into the script's string, valid while the call lasts.
template <>
struct LuaTraits<std::string_view> {
  static std::string Name() { return "string"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
  static std::string_view To(lua_State* L, int index) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string_view(s, n);
  }
  static int Push(lua_State* L, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
    return 1;
  }
};

template <>
struct LuaTraits<const char*> {
  static std::string Name() { return "string"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
  static const char* To(lua_State* L, int index) { return lua_tolstring(L, index, nullptr); }
  static int Push(lua_State* L, const char* value) {
    if (value == nullptr)
      lua_pushnil(L);
    else
      lua_pushstring(L, value);
    return 1;
  }
};

template <class T>
struct LuaTraits<std::optional<T>> {
  static std::string Name() { return LuaTraits<T>::Name() + " or nil"; }
  static bool Is(lua_State* L, int index) { return lua_isnoneornil(L, index) || LuaTraits<T>::Is(L, index); }
  static std::optional<T> To(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return std::nullopt;
    return LuaTraits<T>::To(L, index);
  }
  static int Push(lua_State* L, const std::optional<T>& value) {
    if (!value) {
      lua_pushnil(L);
      return 1;
    }
    return LuaTraits<T>::Push(L, *value);
  }
};

// Arrays: host arrays that scripts index from 1 and measure with #; a script may pass a host
// array, a table (a sequence) or, for bytes, a string.
template <class T>
struct LuaTraits<std::vector<T>> {
  static std::string Name() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return "bytes";
    else return "array of " + LuaTraits<T>::Name();
  }
  static bool Is(lua_State* L, int index) {
    if (lua_detail::ToArray<T>(L, index) != nullptr) return true;
    if constexpr (std::is_same_v<T, std::uint8_t>)
      if (lua_type(L, index) == LUA_TSTRING) return true;
    if (lua_type(L, index) != LUA_TTABLE) return false;
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, index));
    if (!lua_checkstack(L, 1)) return false;
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, i);
      bool fits = LuaTraits<T>::Is(L, -1);
      lua_pop(L, 1);
      if (!fits) return false;
    }
    return true;
  }
  static std::vector<T> To(lua_State* L, int index) {
    if (const std::vector<T>* array = lua_detail::ToArray<T>(L, index)) return *array;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return std::vector<T>(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + n);
      }
    }
    index = lua_absindex(L, index);
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, index));
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(n));
    lua_detail::StackRestore restore(L);
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, i);
      out.push_back(LuaTraits<T>::To(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  template <class U>
  static int Push(lua_State* L, U&& value) {
    lua_detail::PushArray<T>(L, std::forward<U>(value));
    return 1;
  }
};

// Any script value, including nil (and a missing argument).
template <>
struct LuaTraits<LuaValue> {
  static std::string Name() { return "any value"; }
  static bool Is(lua_State*, int) { return true; }
  static LuaValue To(lua_State* L, int index) { return LuaValue::FromStack(L, index); }
  static int Push(lua_State* L, const LuaValue& value) {
    value.Push(L);
    return 1;
  }
};

// The rest of a call's arguments as a last parameter (`OutLog.Log(...)` takes any number of
// values): every script value from its position to the last one, nil included.
template <>
struct LuaTraits<LuaRestArgs> {
  static std::string Name() { return "..."; }
  static bool Is(lua_State*, int) { return true; }
  static LuaRestArgs To(lua_State* L, int index) {
    LuaRestArgs rest;
    for (int i = index, top = lua_gettop(L); i <= top; ++i) rest.values.push_back(LuaValue::FromStack(L, i));
    return rest;
  }
};

template <>
struct LuaTraits<LuaRef> {
  static std::string Name() { return "any value"; }
  static bool Is(lua_State* L, int index) { return !lua_isnoneornil(L, index); }
  static LuaRef To(lua_State* L, int index) { return LuaRef::FromStack(L, index); }
  static int Push(lua_State* L, const LuaRef& value) {
    value.Push(L);
    return 1;
  }
};

template <>
struct LuaTraits<LuaTable> {
  static std::string Name() { return "table"; }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
  static LuaTable To(lua_State* L, int index) { return LuaTable::FromStack(L, index); }
  static int Push(lua_State* L, const LuaTable& value) {
    value.Push(L);
    return 1;
  }
};

template <>
struct LuaTraits<LuaFunction> {
  static std::string Name() { return "function"; }
  static bool Is(lua_State* L, int index) { return lua_detail::IsCallable(L, index); }
  static LuaFunction To(lua_State* L, int index) { return LuaFunction::FromStack(L, index); }
  static int Push(lua_State* L, const LuaFunction& value) {
    value.Push(L);
    return 1;
  }
};

// Script functions as typed host callbacks: the callback keeps the function alive while any copy
// of it lives and calls it protected (a script error comes back as LuaError).
template <class R, class... A>
struct LuaTraits<std::function<R(A...)>> {
  static std::string Name() { return "function"; }
  static bool Is(lua_State* L, int index) { return lua_detail::IsCallable(L, index); }
  static std::function<R(A...)> To(lua_State* L, int index) {
    auto function = std::make_shared<const LuaFunction>(LuaFunction::FromStack(L, index));
    return [function](A... args) -> R { return function->template Call<R>(args...); };
  }
};

// A host value living inside an engine object (a control's event, a record held by a component).
// Scripts reach it by handle; the handle reads as destroyed once the owning object is destroyed.
// Return it from a property: `[](Button& b) { return LuaSubobject<UIEvent<>>{&b.onClick, &b}; }`.
template <class T>
struct LuaSubobject {
  T* part = nullptr;
  Object* owner = nullptr;
};

template <class T>
struct LuaTraits<LuaSubobject<T>> {
  static std::string Name() { return lua_detail::ClassName<T>(); }
  static int Push(lua_State* L, const LuaSubobject<T>& value) {
    if (value.part == nullptr || value.owner == nullptr) {
      lua_pushnil(L);
      return 1;
    }
    const lua_detail::ClassInfo* cls = lua_detail::ClassSlot<T>();
    if (cls == nullptr) throw LuaError(Name() + " cannot be passed to scripts");
    lua_detail::PushPart(L, cls, value.part, value.owner);
    return 1;
  }
};

// Several results: each element is one result.
template <class... T>
struct LuaTraits<std::tuple<T...>> {
  static std::string Name() { return "results"; }
  static int Push(lua_State* L, const std::tuple<T...>& value) {
    return std::apply(
        [L](const T&... v) {
          int n = 0;
          ((n += LuaTraits<std::decay_t<T>>::Push(L, v)), ...);  // in order: first element first
          return n;
        },
        value);
  }
};

template <class A, class B>
struct LuaTraits<std::pair<A, B>> {
  static std::string Name() { return "results"; }
  static int Push(lua_State* L, const std::pair<A, B>& value) {
    return LuaTraits<A>::Push(L, value.first) + LuaTraits<B>::Push(L, value.second);
  }
};

// Defined here, where every specialization is known.
template <class T>
T LuaValue::As() const {
  using Traits = LuaTraits<T>;
  lua_State* L = Ref().State();
  if (L == nullptr) {
    if constexpr (std::is_same_v<T, LuaValue>) return *this;
    if (!Ref().Empty()) throw LuaError("the Lua environment of this script value was disposed");
    // Plain values need no environment: convert them directly.
    if constexpr (std::is_same_v<T, bool>) return AsBoolean();
    else if constexpr (std::is_integral_v<T>) return static_cast<T>(AsInteger());
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(AsNumber());
    else if constexpr (std::is_same_v<T, std::string>) return AsString();
    else if constexpr (lua_detail::kAcceptsNil<T> || std::is_base_of_v<LuaRef, T>) {
      if (IsNil()) return T{};
    }
    throw LuaError(std::string("a ") + TypeName() + " value cannot be read as " + Traits::Name());
  }
  lua_detail::StackRestore restore(L);
  Push(L);
  if (!Traits::Is(L, -1)) throw LuaError(std::string("a ") + TypeName() + " value cannot be read as " + Traits::Name());
  return Traits::To(L, -1);
}

template <class Signature>
std::function<Signature> LuaFunction::AsCallback() const {
  lua_State* L = State();
  if (L == nullptr) return {};
  lua_detail::StackRestore restore(L);
  Push(L);
  return LuaTraits<std::function<Signature>>::To(L, -1);
}

}  // namespace nuvo
