// Script registration of OutLog: `OutLog.Log(...)` takes up to 15 values of any type and shows
// them as one screen line, joined with ", " (nil as an empty text, other values as tostring
// gives them); `needwrite` can be read.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostics_lua.h"
#include "diagnostics/out_log.h"
#include "diagnostics/script_text.h"
#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_value.h"

namespace {

template <std::size_t>
using Value = const nuvo::LuaValue&;

// Log with exactly sizeof...(I) values.
template <std::size_t... I>
auto LogOf(std::index_sequence<I...>) {
  return [](Value<I>... values) {
    const std::vector<std::string> texts{ScriptText::ToString(values)...};
    OutLog::Log(texts);
  };
}

// One overload per count of values, 0 to 15 (the binding's limit for one member).
template <std::size_t... N>
void AddLogOverloads(nuvo::LuaClass<OutLog>& cls, std::index_sequence<N...>) {
  (cls.StaticMethod("Log", LogOf(std::make_index_sequence<N>{})), ...);
}

}  // namespace

void RegisterOutLogLua() {
  static const bool registered = [] {
    nuvo::LuaClass<OutLog> cls("OutLog");
    cls.Base<nuvo::Behaviour>();
    AddLogOverloads(cls, std::make_index_sequence<16>{});
    cls.Property("needwrite", [](const OutLog& self) { return self.needwrite; });
    return true;
  }();
  (void)registered;
}
