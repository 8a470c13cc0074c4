#pragma once
// The generated glue between a script call and a host member: checks the arguments, converts
// them, calls the member inside the edge's guard (lua_guard.h), pushes the results. Nothing here
// raises a Lua error: failures are stored as text and raised by the trampoline after every C++
// scope is left.

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/lua/lua_class_info.h"
#include "engine/lua/lua_guard.h"
#include "engine/lua/lua_traits.h"

namespace nuvo::lua_detail {

template <class... A>
struct TypeList {};

// The call shape of a function pointer, member function pointer or function object.
template <class F, class = void>
struct Callable;
template <class R, class... A>
struct Callable<R (*)(A...)> {
  using Result = R;
  using Params = TypeList<A...>;
  static constexpr bool kMemberPointer = false;
};
template <class R, class... A>
struct Callable<R (*)(A...) noexcept> : Callable<R (*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...)> {
  using Result = R;
  using Params = TypeList<A...>;
  using Class = C;
  static constexpr bool kMemberPointer = true;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) noexcept> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const noexcept> : Callable<R (C::*)(A...)> {};
template <class F>
struct Callable<F, std::void_t<decltype(&F::operator())>> {
  using Result = typename Callable<decltype(&F::operator())>::Result;
  using Params = typename Callable<decltype(&F::operator())>::Params;
  static constexpr bool kMemberPointer = false;
};

// One parameter: how it is checked, held during the call and passed to the member.
template <class A>
struct Param {
  using Bare = std::remove_cvref_t<A>;
  // T& and const T& of a host class are taken from a handle without copying.
  static constexpr bool kByHandle = std::is_reference_v<A> && kIsHandleType<Bare>;
  using Traits = std::conditional_t<kByHandle, LuaTraits<Bare*>, LuaTraits<Bare>>;
  using Holder = std::conditional_t<kByHandle, Bare*, Bare>;
  // A non-const reference to a plain value: its value after the call is returned as an extra result.
  static constexpr bool kOut = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> && !kByHandle;
  static constexpr bool kIsRest = std::is_same_v<Bare, LuaRestArgs>;
  // A trailing rest parameter may take no value at all.
  static constexpr bool kOptional = kAcceptsNil<Bare> || kIsRest;

  static bool Is(lua_State* L, int index) { return Traits::Is(L, index); }
  static Holder To(lua_State* L, int index) { return Traits::To(L, index); }
  // Checks and converts; throws ArgumentMismatch when the value does not fit.
  static Holder Take(lua_State* L, int index) {
    if constexpr (requires(Holder& h) { Traits::TryTo(L, index, h); }) {
      Holder held{};
      if (!Traits::TryTo(L, index, held)) throw ArgumentMismatch{};
      return held;
    } else {
      if (!Traits::Is(L, index)) throw ArgumentMismatch{};
      return Traits::To(L, index);
    }
  }
  static decltype(auto) Pass(Holder& held) {
    if constexpr (kByHandle)
      return static_cast<A>(*held);
    else if constexpr (std::is_lvalue_reference_v<A>)
      return static_cast<A>(held);
    else
      return std::move(held);
  }
  static std::string Name() { return Traits::Name(); }
};

template <class... A>
constexpr int TrailingOptional() {
  constexpr bool optional[] = {Param<A>::kOptional..., false};
  int n = 0;
  for (int i = static_cast<int>(sizeof...(A)) - 1; i >= 0 && optional[i]; --i) ++n;
  return n;
}

// True when the last parameter is a LuaRestArgs (it takes every remaining argument).
template <class... A>
constexpr bool LastIsRest() {
  constexpr bool rest[] = {Param<A>::kIsRest..., false};
  return sizeof...(A) > 0 && rest[sizeof...(A) - 1];
}

template <class... A>
std::string DescribeParams() {
  std::string out = "(";
  bool first = true;
  ((out += (first ? "" : ", ") + Param<A>::Name(), first = false), ...);
  return out + ")";
}

// Pushes a member's result. References to engine objects become handles of those objects;
// everything else goes through the traits (records by reference are copied).
template <class R, class V>
int PushResult(lua_State* L, V&& value) {
  using Bare = std::remove_cvref_t<R>;
  if constexpr (std::is_lvalue_reference_v<R> && std::is_base_of_v<Object, Bare>) {
    PushPtr<Bare>(L, const_cast<Bare*>(&value));
    return 1;
  } else {
    return LuaTraits<Bare>::Push(L, std::forward<V>(value));
  }
}

// Failure texts (cold paths, in lua_invoke.cpp). Each stores the text and returns kRaise.
int FailMismatch(lua_State* L, const MethodInfo& method) noexcept;
int FailBadSelf(lua_State* L, const MethodInfo& method) noexcept;
int FailMember(lua_State* L, const std::string& member, const char* what) noexcept;
int FailArgument(lua_State* L, const MethodInfo& method, int argument, const char* what) noexcept;
int FailPropertyValue(lua_State* L, const PropertyInfo& property, const std::string& expected) noexcept;
int FailPropertySelf(lua_State* L, const PropertyInfo& property) noexcept;

// Runs the overload the arguments fit (first fit in registration order); kRaise on failure.
int Dispatch(lua_State* L, const MethodInfo& method) noexcept;
// The script-side entry of every method: dispatches, then raises a stored failure.
int MethodTrampoline(lua_State* L);
// Pushes a closure calling `method` (upvalue: the MethodInfo).
void PushMethod(lua_State* L, const MethodInfo& method);
// True for the metamethod names LuaClass<T>::Operator accepts.
bool IsOperatorName(std::string_view name);
// Pushes the metamethod closure of an operator registered under `method.name`.
void PushOperator(lua_State* L, const MethodInfo& method);

// Converts argument `i` (0-based) and records its position for an error message.
template <class A, int kFirst>
typename Param<A>::Holder ConvertArgument(lua_State* L, int i, int& current) {
  current = i + 1;
  return Param<A>::Take(L, kFirst + i);
}

struct MemberSelf {};  // the member is a member function pointer: the object is its receiver

// T: the class registering the member (void for static members and constructors' factories).
// kFirst: stack index of the first script argument. S: the parameter that receives the object
// (MemberSelf for member function pointers, void when there is none).
template <class T, int kFirst, class F, class S, class R, class... A>
struct Invoker {
  static constexpr bool kInstance = !std::is_void_v<T>;
  static constexpr int kCount = static_cast<int>(sizeof...(A));
  static constexpr bool kRest = kCount > 0 && LastIsRest<A...>();
  static constexpr int kMax = kRest ? std::numeric_limits<int>::max() : kCount;
  static constexpr int kMin = kCount - TrailingOptional<A...>();
  static_assert(kCount < 16, "too many parameters for a scripted member");

  static bool Match(lua_State* L) noexcept {
    const int nargs = lua_gettop(L) - (kFirst - 1);
    if (nargs < kMin || nargs > kMax) return false;
    if constexpr (kInstance)
      if (!IsHandleOf<T>(L, 1)) return false;
    return MatchParams(L, std::index_sequence_for<A...>{});
  }

  // Checks and converts in one pass (the single-overload path calls this without Match).
  static int Invoke(lua_State* L, const Overload& overload) noexcept {
    int current = 0;  // the argument being converted, for the error message
    return Guarded(L, CallSite{.method = overload.method, .argument = &current}, [&] {
      const int nargs = lua_gettop(L) - (kFirst - 1);
      T* self = nullptr;
      if constexpr (kInstance) {
        Handle* h = ToHandle(L, 1);
        if (h == nullptr || !IsA(h->cls, ClassSlot<T>())) return FailBadSelf(L, *overload.method);
        if (IsDestroyed(h)) return FailMember(L, MemberName(*overload.method), ("the " + h->cls->qualifiedName + " was destroyed").c_str());
        self = static_cast<T*>(CastTo(h->cls, h->ptr, ClassSlot<T>()));
      }
      if (nargs < kMin || nargs > kMax) return FailMismatch(L, *overload.method);
      const F& f = *static_cast<const F*>(overload.callable.get());
      return Call(L, f, self, current, std::index_sequence_for<A...>{});
    });
  }

  static std::string Describe() { return DescribeParams<A...>(); }

 private:
  template <std::size_t... I>
  static bool MatchParams([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    return (Param<A>::Is(L, kFirst + static_cast<int>(I)) && ...);
  }

  template <std::size_t... I>
  static int Call([[maybe_unused]] lua_State* L, const F& f, [[maybe_unused]] T* self, int& current, std::index_sequence<I...>) {
    // Braced initialisation converts the arguments in order, left to right.
    std::tuple<typename Param<A>::Holder...> held{ConvertArgument<A, kFirst>(L, static_cast<int>(I), current)...};
    current = 0;
    auto call = [&]() -> decltype(auto) {
      if constexpr (std::is_same_v<S, MemberSelf>)
        return std::invoke(f, self, Param<A>::Pass(std::get<I>(held))...);
      else if constexpr (std::is_void_v<S>)
        return std::invoke(f, Param<A>::Pass(std::get<I>(held))...);
      else if constexpr (std::is_pointer_v<S>)
        return std::invoke(f, self, Param<A>::Pass(std::get<I>(held))...);
      else
        return std::invoke(f, *self, Param<A>::Pass(std::get<I>(held))...);
    };
    int results = 0;
    if constexpr (std::is_void_v<R>)
      call();
    else
      results = PushResult<R>(L, call());
    // In-out parameters come back after the result, in order.
    ((Param<A>::kOut ? (results += PushOut<A>(L, std::get<I>(held))) : 0), ...);
    return results;
  }

  template <class P, class H>
  static int PushOut(lua_State* L, H& held) {
    if constexpr (Param<P>::kOut) {
      using Traits = LuaTraits<typename Param<P>::Bare>;
      if constexpr (requires { Traits::Push(L, held); }) return Traits::Push(L, held);
    }
    return 0;
  }
};

// Builds the invoker for an instance member of T from a member function pointer or from a
// function object whose first parameter is the object (T&, const T&, T* or const T*).
template <class T, class F, bool kMember = Callable<F>::kMemberPointer, class List = typename Callable<F>::Params>
struct InstanceInvoker;
template <class T, class F, class... A>
struct InstanceInvoker<T, F, true, TypeList<A...>> {
  using Type = Invoker<T, 2, F, MemberSelf, typename Callable<F>::Result, A...>;
};
template <class T, class F, class S, class... A>
struct InstanceInvoker<T, F, false, TypeList<S, A...>> {
  using Type = Invoker<T, 2, F, S, typename Callable<F>::Result, A...>;
};

template <class F, class List>
struct StaticInvoker;
template <class F, class... A>
struct StaticInvoker<F, TypeList<A...>> {
  using Type = Invoker<void, 1, F, void, typename Callable<F>::Result, A...>;
};

template <class I, class F>
Overload MakeOverload(F f, const MethodInfo* method) {
  Overload o;
  o.invoke = &I::Invoke;
  o.match = &I::Match;
  o.describe = &I::Describe;
  o.callable = std::make_shared<const F>(std::move(f));
  o.method = method;
  return o;
}

template <class T, class F>
Overload MakeInstanceOverload(F f, const MethodInfo* method) {
  using I = typename InstanceInvoker<T, F>::Type;
  return MakeOverload<I>(std::move(f), method);
}

template <class F>
Overload MakeStaticOverload(F f, const MethodInfo* method) {
  using I = typename StaticInvoker<F, typename Callable<F>::Params>::Type;
  return MakeOverload<I>(std::move(f), method);
}

// ---- Properties, fields and constants ------------------------------------------------------

// The object of an instance accessor (stack index 1), or null after storing the failure.
template <class T>
T* AccessSelf(lua_State* L, const PropertyInfo& property) {
  Handle* h = ToHandle(L, 1);
  if (h == nullptr || !IsA(h->cls, ClassSlot<T>())) {
    FailPropertySelf(L, property);
    return nullptr;
  }
  if (IsDestroyed(h)) {
    FailMember(L, MemberName(property), ("the " + h->cls->qualifiedName + " was destroyed").c_str());
    return nullptr;
  }
  return static_cast<T*>(CastTo(h->cls, h->ptr, ClassSlot<T>()));
}

// Reads through a member function pointer, a data member pointer or a function object taking
// the object; for static properties (T void) a function object without parameters.
template <class T, class G>
struct Getter {
  static int Get(lua_State* L, const PropertyInfo& property) noexcept {
    return Guarded(L, CallSite{.property = &property}, [&]() -> int {
      const G& g = *static_cast<const G*>(property.getter.get());
      if constexpr (std::is_void_v<T>) {
        using R = std::invoke_result_t<const G&>;
        return PushResult<R>(L, std::invoke(g));
      } else {
        T* self = AccessSelf<T>(L, property);
        if (self == nullptr) return kRaise;
        if constexpr (std::is_member_pointer_v<G>) {
          using R = std::invoke_result_t<const G&, T*>;
          return PushResult<R>(L, std::invoke(g, self));
        } else if constexpr (std::is_invocable_v<const G&, T*>) {
          using R = std::invoke_result_t<const G&, T*>;
          return PushResult<R>(L, std::invoke(g, self));
        } else {
          using R = std::invoke_result_t<const G&, T&>;
          return PushResult<R>(L, std::invoke(g, *self));
        }
      }
    });
  }
};

// Writes a value (stack index 3) through a setter taking V.
template <class T, class G, class V>
struct Setter {
  static int Set(lua_State* L, const PropertyInfo& property) noexcept {
    return Guarded(L, CallSite{.property = &property}, [&] {
      using P = Param<V>;
      if (!P::Is(L, 3)) return FailPropertyValue(L, property, P::Name());
      const G& g = *static_cast<const G*>(property.setter.get());
      typename P::Holder held = P::To(L, 3);
      if constexpr (std::is_void_v<T>) {
        if constexpr (std::is_pointer_v<G>  && !std::is_function_v<std::remove_pointer_t<G>>)
          *g = P::Pass(held);  // a static variable
        else
          std::invoke(g, P::Pass(held));
      } else {
        T* self = AccessSelf<T>(L, property);
        if (self == nullptr) return kRaise;
        if constexpr (std::is_member_object_pointer_v<G>)
          std::invoke(g, self) = P::Pass(held);
        else if constexpr (std::is_member_function_pointer_v<G> || std::is_invocable_v<const G&, T*, V>)
          std::invoke(g, self, P::Pass(held));
        else
          std::invoke(g, *self, P::Pass(held));
      }
      return 0;
    });
  }
};

// The value type a setter takes.
template <class G, class = void>
struct SetterValue;
template <class M, class C>
struct SetterValue<M C::*, std::enable_if_t<!std::is_function_v<M>>> {
  using Type = M;
};
template <class V>
struct SetterValue<V*, std::enable_if_t<!std::is_function_v<V>>> {
  using Type = V;
};
template <class G>
struct SetterValue<G, std::enable_if_t<std::is_member_function_pointer_v<G> || std::is_class_v<G> ||
                                       std::is_function_v<std::remove_pointer_t<G>>>> {
  template <class... A>
  static auto Last(TypeList<A...>) -> std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
  using Type = std::remove_cvref_t<decltype(Last(typename Callable<G>::Params{}))>;
};

// ---- Construction ---------------------------------------------------------------------------

template <class T, class... A>
T* EmplaceValue(lua_State* L, const ClassInfo* cls, A&&... args) {
  Handle* h = NewHandle(L, cls, sizeof(T), alignof(T));
  T* stored = ::new (h->payload) T(std::forward<A>(args)...);
  h->ptr = stored;
  h->release = &ReleaseValue<T>;
  if constexpr (std::is_base_of_v<Object, T>) {
    h->token = static_cast<Object*>(stored)->Token().get();
    CacheTop(L, static_cast<Object*>(stored));  // the same object keeps giving this handle
  }
  return stored;
}

// Parameterless construction: `Class()` in a script gives a new object owned by the script.
template <class T>
int ConstructDefault(lua_State* L) noexcept {
  return Guarded(L, CallSite{.constructed = ClassSlot<T>()}, [&] {
    EmplaceValue<T>(L, ClassSlot<T>());
    return 1;
  });
}

// Construction with arguments: `Class(a, b)`; the class table is at index 1.
template <class T, class... A>
struct ConstructInvoker {
  struct Factory {};
  using Checker = Invoker<void, 2, Factory, void, void, A...>;
  static bool Match(lua_State* L) noexcept { return Checker::Match(L); }
  static std::string Describe() { return DescribeParams<A...>(); }
  static int Invoke(lua_State* L, const Overload& overload) noexcept {
    int current = 0;
    return Guarded(L, CallSite{.method = overload.method, .argument = &current}, [&] {
      if (!Match(L)) return FailMismatch(L, *overload.method);
      Build(L, current, std::index_sequence_for<A...>{});
      return 1;
    });
  }
  template <std::size_t... I>
  static void Build([[maybe_unused]] lua_State* L, int& current, std::index_sequence<I...>) {
    std::tuple<typename Param<A>::Holder...> held{ConvertArgument<A, 2>(L, static_cast<int>(I), current)...};
    current = 0;
    EmplaceValue<T>(L, ClassSlot<T>(), Param<A>::Pass(std::get<I>(held))...);
  }
};

}  // namespace nuvo::lua_detail
