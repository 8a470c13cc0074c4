#pragma once
// What the binding knows about one registered host class: its name, base, members and how to
// make and cast its objects. Filled by LuaClass<T>; read by every environment.

#include <lua.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace nuvo {
class Object;
}

namespace nuvo::lua_detail {

struct ClassInfo;
struct MethodInfo;
struct PropertyInfo;
struct Overload;

// Returned by invokers and accessors after they stored a failure's text in the environment;
// the caller raises it as a script error once every C++ scope is left.
inline constexpr int kRaise = -1;

// Runs one overload with the arguments on the stack; returns the number of results or kRaise.
using InvokeFn = int (*)(lua_State* L, const Overload& overload) noexcept;
// True when the arguments on the stack fit the overload (count and types); converts nothing.
using MatchFn = bool (*)(lua_State* L) noexcept;
// "(string, integer)": the parameter list, for error messages.
using DescribeFn = std::string (*)();

struct Overload {
  InvokeFn invoke = nullptr;
  MatchFn match = nullptr;
  DescribeFn describe = nullptr;
  std::shared_ptr<const void> callable;  // the member pointer or function object the invoker calls
  const MethodInfo* method = nullptr;
};

// A named member function with its overloads, in the order they were registered.
struct MethodInfo {
  const ClassInfo* owner = nullptr;
  std::string name;
  bool isStatic = false;
  std::vector<Overload> overloads;
};

// Instance accessors find the object at stack index 1; the value to store is at index 3
// (the __newindex arguments: object or class table, key, value).
using AccessFn = int (*)(lua_State* L, const PropertyInfo& property) noexcept;

// A property, field or constant: read through `get`, written through `set` when it has one.
struct PropertyInfo {
  const ClassInfo* owner = nullptr;
  std::string name;
  bool isStatic = false;
  AccessFn get = nullptr;
  AccessFn set = nullptr;
  std::shared_ptr<const void> getter;
  std::shared_ptr<const void> setter;
  DescribeFn describe = nullptr;  // the value's type name
};

template <class V>
using NameMap = std::map<std::string, std::unique_ptr<V>, std::less<>>;

struct ClassInfo {
  int id = 0;                   // index into each environment's class slots
  std::string qualifiedName;    // "Zel_Framework.ResourceManager"
  std::type_index type = typeid(void);
  const ClassInfo* base = nullptr;
  void* (*upcast)(void*) = nullptr;              // pointer to this class -> pointer to `base`
  void* (*fromObject)(Object*) = nullptr;        // engine objects: the object as this class, or null
  Object* (*toObject)(void*) = nullptr;          // engine objects: pointer to this class -> Object
  int (*construct)(lua_State* L) noexcept = nullptr;  // parameterless construction; kRaise on failure
  std::vector<Overload> constructors;            // construction with arguments
  NameMap<MethodInfo> methods;
  NameMap<MethodInfo> staticMethods;
  NameMap<PropertyInfo> properties;
  NameMap<PropertyInfo> staticProperties;
  NameMap<MethodInfo> operators;                 // metamethods by name ("__add"); operands as parameters
  std::set<std::string, std::less<>> hidden;     // members kept out of the scripts' reach
  std::vector<const ClassInfo*> derived;
  MethodInfo constructorInfo;                    // names the class in construction errors
};

struct EnumInfo {
  std::string qualifiedName;
  std::type_index type = typeid(void);
  std::vector<std::pair<std::string, lua_Integer>> members;

  const lua_Integer* Find(std::string_view name) const;
  bool Has(lua_Integer value) const;
};

class LuaCore;

// The process-wide list of registered classes and enumerations (main thread only).
class LuaRegistry {
 public:
  static LuaRegistry& Instance();

  // The class for `type`, created on first use. Fails (std::logic_error) when the name is
  // already taken by another type or the type was registered under another name.
  ClassInfo& AddClass(std::string_view qualifiedName, std::type_index type);
  EnumInfo& AddEnum(std::string_view qualifiedName, std::type_index type);

  const ClassInfo* FindClass(std::type_index type) const;
  const ClassInfo* FindClass(std::string_view qualifiedName) const;
  const std::vector<std::unique_ptr<ClassInfo>>& Classes() const { return classes_; }
  const std::vector<std::unique_ptr<EnumInfo>>& Enums() const { return enums_; }

  // The registry is complete before an environment opens: an environment installs every class
  // and enumeration once, when it opens, and is never patched afterwards. A registration (or a
  // change to one) while an environment is open fails with std::logic_error naming `what`.
  void RequireNoOpenEnvironment(std::string_view what) const;

  // An environment opened (it has installed the registry) or closed.
  void Attach(LuaCore* core);
  void Detach(LuaCore* core);

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::vector<std::unique_ptr<EnumInfo>> enums_;
  std::map<std::type_index, ClassInfo*> byType_;
  std::map<std::string, ClassInfo*, std::less<>> byName_;
  std::vector<LuaCore*> cores_;
};

// The registration of T, or null. One slot per type, shared by every translation unit.
template <class T>
ClassInfo*& ClassSlot() {
  static ClassInfo* slot = nullptr;
  return slot;
}

template <class E>
EnumInfo*& EnumSlot() {
  static EnumInfo* slot = nullptr;
  return slot;
}

// True when `cls` is `target` or derives from it.
inline bool IsA(const ClassInfo* cls, const ClassInfo* target) {
  for (; cls != nullptr; cls = cls->base)
    if (cls == target) return true;
  return false;
}

// Walks the base chain from `cls` to `target`, adjusting the pointer; null when unrelated.
inline void* CastTo(const ClassInfo* cls, void* ptr, const ClassInfo* target) {
  for (; cls != nullptr; ptr = cls->upcast != nullptr ? cls->upcast(ptr) : ptr, cls = cls->base)
    if (cls == target) return ptr;
  return nullptr;
}

// "unregistered host type Foo" for error messages.
std::string UnregisteredName(const std::type_info& type);

// "Zel_Framework.ResourceManager.GetAssetBundle".
std::string MemberName(const MethodInfo& method);
std::string MemberName(const PropertyInfo& property);

}  // namespace nuvo::lua_detail
