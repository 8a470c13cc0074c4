#pragma once
// Host arrays in scripts: a userdata owning a std::vector<T>, indexed from 1 (so that ipairs and
// `for i = 1, #a` work), measured with # or .Length; reading past the end gives nil, writing at
// #a + 1 appends.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/lua_class_info.h"
#include "engine/lua/lua_guard.h"
#include "engine/lua/lua_traits_fwd.h"

namespace nuvo::lua_detail {

// What the shared array metatable needs of one element type.
struct ArrayOps {
  std::size_t (*size)(const void* vec) noexcept;
  // Pushes element i (0-based); kRaise after storing the failure.
  int (*get)(lua_State* L, const void* vec, std::size_t i) noexcept;
  // Stores the value at valueIndex as element i (i == size appends); kRaise on failure.
  int (*set)(lua_State* L, void* vec, std::size_t i, int valueIndex) noexcept;
  void (*destroy)(void* vec) noexcept;
  std::string (*name)();
};

inline constexpr std::uint64_t kArrayMark = 0x5952524172776e75ULL;  // "unwrARRY"

struct ArrayBox {
  std::uint64_t mark = kArrayMark;
  const ArrayOps* ops = nullptr;  // set once the vector is constructed
  void* vec = nullptr;
};

inline ArrayBox* ToArrayBox(lua_State* L, int index) noexcept {
  auto* box = static_cast<ArrayBox*>(lua_touserdata(L, index));
  if (box == nullptr || lua_rawlen(L, index) < sizeof(ArrayBox)) return nullptr;
  return box->mark == kArrayMark ? box : nullptr;
}
// Pushes a new array userdata; returns room for the vector (ops still unset).
ArrayBox* NewArrayBox(lua_State* L, std::size_t size, std::size_t align);

int ArrayIndex(lua_State* L);
int ArrayNewIndex(lua_State* L);
int ArrayLength(lua_State* L);
int ArrayGc(lua_State* L);
int ArrayToString(lua_State* L);

template <class T>
struct ArrayOpsFor {
  using Vec = std::vector<T>;
  static std::size_t Size(const void* vec) noexcept { return static_cast<const Vec*>(vec)->size(); }
  static int Get(lua_State* L, const void* vec, std::size_t i) noexcept {
    return Guarded(L, CallSite{}, [&] {
      const Vec& v = *static_cast<const Vec*>(vec);
      if constexpr (std::is_same_v<T, bool>)
        return LuaTraits<T>::Push(L, static_cast<bool>(v[i]));  // vector<bool> gives proxies
      else
        return LuaTraits<T>::Push(L, v[i]);
    });
  }
  static int Set(lua_State* L, void* vec, std::size_t i, int valueIndex) noexcept {
    return Guarded(L, CallSite{}, [&] {
      Vec& v = *static_cast<Vec*>(vec);
      if (!LuaTraits<T>::Is(L, valueIndex))
        return StoreFailure(L, "cannot store a " + std::string(luaL_typename(L, valueIndex)) + " in an " + Name());
      if (i == v.size())
        v.push_back(LuaTraits<T>::To(L, valueIndex));
      else
        v[i] = LuaTraits<T>::To(L, valueIndex);
      return 0;
    });
  }
  static void Destroy(void* vec) noexcept { static_cast<Vec*>(vec)->~Vec(); }
  static std::string Name() { return LuaTraits<Vec>::Name(); }
  static constexpr ArrayOps kOps{&Size, &Get, &Set, &Destroy, &Name};
};

template <class T>
std::vector<T>* ToArray(lua_State* L, int index) {
  ArrayBox* box = ToArrayBox(L, index);
  return box != nullptr && box->ops == &ArrayOpsFor<T>::kOps ? static_cast<std::vector<T>*>(box->vec) : nullptr;
}

template <class T, class U>
void PushArray(lua_State* L, U&& value) {
  using Vec = std::vector<T>;
  ArrayBox* box = NewArrayBox(L, sizeof(Vec), alignof(Vec));
  ::new (box->vec) Vec(std::forward<U>(value));
  box->ops = &ArrayOpsFor<T>::kOps;
}

}  // namespace nuvo::lua_detail
