#pragma once
// Declares the conversion traits between host types and script values (defined in lua_traits.h),
// so that class templates can name them before the specializations are seen.

#include <lua.hpp>

namespace nuvo {

// LuaTraits<T> says how a T crosses the binding:
//   static std::string Name();                // "integer", "string", "Zel_Framework.Manifest", ...
//   static bool Is(lua_State*, int index);    // the value fits (converts nothing, never raises)
//   static T To(lua_State*, int index);       // precondition Is; may throw LuaError
//   static int Push(lua_State*, const T&);    // pushes the value(s); returns how many
template <class T, class Enable = void>
struct LuaTraits;

namespace lua_detail {

// Restores the stack top when a host scope that pushed values is left (also on exceptions).
class StackRestore {
 public:
  explicit StackRestore(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackRestore() { lua_settop(L_, top_); }
  StackRestore(const StackRestore&) = delete;
  StackRestore& operator=(const StackRestore&) = delete;
  int Top() const { return top_; }

 private:
  lua_State* L_;
  int top_;
};

}  // namespace lua_detail
}  // namespace nuvo
