/*
 * Turns a C++ exception caught at the edge between scripts and host code into a stored text plus
 * kRaise. FailCurrent sorts the exception by type, FailAt adds the member's name where it can, and
 * StoreFailure hands the text to LuaCore as pending. These three are noexcept, so reporting itself
 * has to cope with failed allocations.
 */
#include "engine/lua/lua_guard.h"

#include <exception>
#include <string>

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_invoke.h"
#include "engine/lua/lua_traits.h"

namespace nuvo::lua_detail {
namespace {

// "Zel_Framework.ResourceManager.LoadAsset", "error loading module 'a.b'"; empty for the text alone.
std::string SiteName(const CallSite& site) {
  if (site.method != nullptr) return MemberName(*site.method);
  if (site.property != nullptr) return MemberName(*site.property);
  if (site.constructed != nullptr) return site.constructed->qualifiedName;
  if (site.module) return "error loading module '" + std::string(*site.module) + "'";
  return {};
}

int FailAt(lua_State* L, const CallSite& site, const char* what) noexcept {
  std::string name;
  try {
    name = SiteName(site);
  } catch (...) {
  }
  // An empty name means the site has none or building it threw; the failure text still goes out
  // alone.
  return name.empty() ? StoreFailure(L, what) : FailMember(L, name, what);
}

}  // namespace

int StoreFailure(lua_State* L, std::string_view text) noexcept {
  try {
    LuaCore::Of(L).SetPending(text);
  } catch (...) {
    LuaCore::Of(L).SetPending("out of memory while reporting a failure");
  }
  return kRaise;
}

int FailCurrent(lua_State* L, const CallSite& site) noexcept {
  try {
    // Rethrows the exception in flight so that the clauses below can tell its type.
    throw;
  } catch (const ArgumentMismatch&) {
    if (site.method != nullptr) return FailMismatch(L, *site.method);
    return FailAt(L, site, "unknown failure");
  } catch (const ArgumentError& e) {
    if (site.method != nullptr) return FailArgument(L, *site.method, site.argument != nullptr ? *site.argument : 0, e.what());
    return FailAt(L, site, e.what());
  } catch (const std::exception& e) {  // LuaError, JavaError and every other host failure
    return FailAt(L, site, e.what());
  } catch (...) {
    return FailAt(L, site, "unknown failure");
  }
}

}  // namespace nuvo::lua_detail
