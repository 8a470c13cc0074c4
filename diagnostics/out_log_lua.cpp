// Script registration of OutLog: `OutLog.Log(...)` takes any number of values of any type and
// shows them as one screen line, joined with ", " (nil as an empty text, other values as tostring
// gives them); `needwrite` can be read.

#include <string>
#include <vector>

#include "diagnostics/diagnostics_lua.h"
#include "diagnostics/out_log.h"
#include "diagnostics/script_text.h"
#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_value.h"

void RegisterOutLogLua() {
  nuvo::LuaClass<OutLog> cls("OutLog");
  cls.Base<nuvo::Behaviour>();
  cls.StaticMethod("Log", [](const nuvo::LuaRestArgs& args) {
    std::vector<std::string> texts;
    texts.reserve(args.values.size());
    for (const nuvo::LuaValue& value : args.values) texts.push_back(ScriptText::ToString(value));
    OutLog::Log(texts);
  });
  cls.Property("needwrite", [](const OutLog& self) { return self.needwrite; });
}
