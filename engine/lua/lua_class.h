#pragma once
// Registers a host class for scripts under its qualified name:
//
//   nuvo::LuaClass<ResourceManager>("Zel_Framework.ResourceManager")
//       .StaticProperty("Instance", &ResourceManager::Instance)
//       .Method("GetAssetBundle", &ResourceManager::GetAssetBundle)
//       .Field("luaScriptPath", &LuaBehaviour::luaScriptPath);
//
// Registering a member name again adds an overload (chosen by argument count and types, first
// fit in registration order). Registrations are process-wide and complete before the first
// environment opens: an environment installs them when it opens (registering while one is open
// fails). Base<B>() registers B first when it is not registered yet, so registrations can run in
// any order.

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_class_info.h"
#include "engine/lua/lua_invoke.h"

namespace nuvo {

class AsyncOperation;
class Behaviour;
class Component;
class Transform;

// Names a class to its own registration: `void RegisterForLua(LuaTag<B>)`, declared beside B's
// script registration (in B's namespace or this one). LuaClass<T>::Base<B>() runs it when B is not
// registered yet. The engine's base classes have theirs here (RegisterEngineTypesForLua runs them
// too); another class that serves as a base declares its own.
template <class T>
struct LuaTag {};

void RegisterForLua(LuaTag<Object>);
void RegisterForLua(LuaTag<Component>);
void RegisterForLua(LuaTag<Behaviour>);
void RegisterForLua(LuaTag<AsyncOperation>);
void RegisterForLua(LuaTag<Transform>);

template <class T>
class LuaClass {
 public:
  // Registers T (or reopens its registration) as `qualifiedName` ("Zel_Framework.GameConfig",
  // or a bare name). Default-constructible classes can be created from scripts by calling the class.
  explicit LuaClass(std::string_view qualifiedName) {
    auto& registry = lua_detail::LuaRegistry::Instance();
    registry.RequireNoOpenEnvironment(qualifiedName);
    info_ = &registry.AddClass(qualifiedName, typeid(T));
    lua_detail::ClassSlot<T>() = info_;
    if constexpr (std::is_base_of_v<Object, T>) {
      info_->fromObject = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
      info_->toObject = [](void* p) -> Object* { return static_cast<Object*>(static_cast<T*>(p)); };
    }
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      if (info_->construct == nullptr) info_->construct = &lua_detail::ConstructDefault<T>;
    Changed();
  }

  // Members of B become reachable on handles of T. B is registered first, by its own
  // registration, when it is not registered yet.
  template <class B>
  LuaClass& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>() needs a base class of T");
    if constexpr (requires { RegisterForLua(LuaTag<B>{}); }) {
      if (lua_detail::ClassSlot<B>() == nullptr) RegisterForLua(LuaTag<B>{});
    }
    lua_detail::ClassInfo* base = lua_detail::ClassSlot<B>();
    if (base == nullptr)
      throw std::logic_error("the base class of " + info_->qualifiedName +
                             " has no registration of its own: register it first");
    if (info_->base == base) return *this;  // registered again: nothing changes
    if (info_->base != nullptr) std::erase(const_cast<lua_detail::ClassInfo*>(info_->base)->derived, info_);
    info_->base = base;
    info_->upcast = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    base->derived.push_back(info_);
    return Changed();
  }

  // An instance method: a member function pointer, or a function object taking the object
  // first (T&, const T&, T* or const T*).
  template <class F>
  LuaClass& Method(std::string_view name, F f) {
    lua_detail::MethodInfo& m = MethodSlot(info_->methods, name, false);
    m.overloads.push_back(lua_detail::MakeInstanceOverload<T>(std::move(f), &m));
    return Changed();
  }

  template <class F>
  LuaClass& StaticMethod(std::string_view name, F f) {
    lua_detail::MethodInfo& m = MethodSlot(info_->staticMethods, name, true);
    m.overloads.push_back(lua_detail::MakeStaticOverload(std::move(f), &m));
    return Changed();
  }

  // An instance read property: a const member function, or a function object taking the object.
  template <class G>
  LuaClass& Property(std::string_view name, G getter) {
    lua_detail::PropertyInfo& p = PropertySlot(info_->properties, name, false);
    SetGetter<T>(p, std::move(getter));
    return Changed();
  }

  // A read-write property: the setter is a member function taking the value, or a function
  // object taking the object and the value.
  template <class G, class S>
  LuaClass& Property(std::string_view name, G getter, S setter) {
    lua_detail::PropertyInfo& p = PropertySlot(info_->properties, name, false);
    SetGetter<T>(p, std::move(getter));
    SetSetter<T>(p, std::move(setter));
    return Changed();
  }

  // A data member that scripts read and write.
  template <class M, class C>
  LuaClass& Field(std::string_view name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the field must be a member of T or of a base of T");
    lua_detail::PropertyInfo& p = PropertySlot(info_->properties, name, false);
    SetGetter<T>(p, member);
    SetSetter<T>(p, member);
    return Changed();
  }

  // A data member that scripts only read.
  template <class M, class C>
  LuaClass& ReadOnlyField(std::string_view name, M C::*member) {
    lua_detail::PropertyInfo& p = PropertySlot(info_->properties, name, false);
    SetGetter<T>(p, member);
    return Changed();
  }

  template <class G>
  LuaClass& StaticProperty(std::string_view name, G getter) {
    lua_detail::PropertyInfo& p = PropertySlot(info_->staticProperties, name, true);
    SetGetter<void>(p, std::move(getter));
    return Changed();
  }

  template <class G, class S>
  LuaClass& StaticProperty(std::string_view name, G getter, S setter) {
    lua_detail::PropertyInfo& p = PropertySlot(info_->staticProperties, name, true);
    SetGetter<void>(p, std::move(getter));
    SetSetter<void>(p, std::move(setter));
    return Changed();
  }

  // A static variable that scripts read and write.
  template <class V>
  LuaClass& StaticField(std::string_view name, V* variable) {
    lua_detail::PropertyInfo& p = PropertySlot(info_->staticProperties, name, true);
    SetGetter<void>(p, [variable]() -> const V& { return *variable; });
    SetSetter<void>(p, variable);
    return Changed();
  }

  // A named value on the class; scripts cannot assign it.
  template <class V>
  LuaClass& Constant(std::string_view name, V value) {
    using Stored = std::conditional_t<std::is_convertible_v<V, std::string_view> && !std::is_arithmetic_v<V>, std::string, V>;
    lua_detail::PropertyInfo& p = PropertySlot(info_->staticProperties, name, true);
    SetGetter<void>(p, [stored = Stored(std::move(value))]() -> const Stored& { return stored; });
    return Changed();
  }

  // Construction with arguments: `Class(a, b)` calls T(A...).
  template <class... A>
  LuaClass& Constructor() {
    using I = lua_detail::ConstructInvoker<T, A...>;
    if constexpr (sizeof...(A) == 0) {
      info_->construct = &lua_detail::ConstructDefault<T>;
    } else {
      lua_detail::Overload o;
      o.invoke = &I::Invoke;
      o.match = &I::Match;
      o.describe = &I::Describe;
      o.method = &info_->constructorInfo;
      info_->constructorInfo.overloads.push_back(o);
    }
    return Changed();
  }

  // Scripts cannot create T by calling the class.
  LuaClass& NoConstruction() {
    info_->construct = nullptr;
    info_->constructorInfo.overloads.clear();
    return Changed();
  }

  // An operator on handles of T: "__add", "__sub", "__mul", "__div" and "__eq" take both operands,
  // "__unm" and "__tostring" the one. Registering the name again adds an overload, so `v * 2` and
  // `2 * v` are two registrations. Operands that fit no overload are a script error naming the
  // class and the operator, except for "__eq", which is then false.
  template <class F>
  LuaClass& Operator(std::string_view name, F f) {
    if (!lua_detail::IsOperatorName(name))
      throw std::logic_error(info_->qualifiedName + ": '" + std::string(name) + "' is not an operator the binding offers");
    lua_detail::MethodInfo& m = MethodSlot(info_->operators, name, true);
    m.overloads.push_back(lua_detail::MakeStaticOverload(std::move(f), &m));
    return Changed();
  }

  // Keeps a member out of the scripts' reach: using it raises a script error saying so.
  LuaClass& Hide(std::string_view name) {
    info_->hidden.emplace(name);
    return Changed();
  }

 private:
  LuaClass& Changed() {
    lua_detail::LuaRegistry::Instance().RequireNoOpenEnvironment(info_->qualifiedName);
    return *this;
  }

  lua_detail::MethodInfo& MethodSlot(lua_detail::NameMap<lua_detail::MethodInfo>& map, std::string_view name, bool isStatic) {
    auto it = map.find(name);
    if (it == map.end()) {
      auto m = std::make_unique<lua_detail::MethodInfo>();
      m->owner = info_;
      m->name = std::string(name);
      m->isStatic = isStatic;
      it = map.emplace(std::string(name), std::move(m)).first;
    }
    return *it->second;
  }

  lua_detail::PropertyInfo& PropertySlot(lua_detail::NameMap<lua_detail::PropertyInfo>& map, std::string_view name, bool isStatic) {
    auto it = map.find(name);
    if (it == map.end()) {
      auto p = std::make_unique<lua_detail::PropertyInfo>();
      p->owner = info_;
      p->name = std::string(name);
      p->isStatic = isStatic;
      it = map.emplace(std::string(name), std::move(p)).first;
    }
    return *it->second;
  }

  template <class Self, class G>
  static void SetGetter(lua_detail::PropertyInfo& p, G getter) {
    p.get = &lua_detail::Getter<Self, G>::Get;
    p.getter = std::make_shared<const G>(std::move(getter));
  }

  template <class Self, class S>
  static void SetSetter(lua_detail::PropertyInfo& p, S setter) {
    using V = typename lua_detail::SetterValue<S>::Type;
    p.set = &lua_detail::Setter<Self, S, V>::Set;
    p.setter = std::make_shared<const S>(std::move(setter));
    p.describe = &lua_detail::Param<V>::Name;
  }

  lua_detail::ClassInfo* info_;
};

}  // namespace nuvo
