/*
 * Exposes the settings store and the file functions to Lua as two classes of static methods that
 * scripts cannot construct. Most entries bind the C++ function directly; those with an optional
 * last argument go through a lambda that fills in the fallback before calling the same C++
 * function.
 */
#include "engine/io/script_storage_lua.h"

#include <optional>
#include <string>

#include "engine/io/prefs.h"
#include "engine/io/script_file.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterScriptStorageLua() {
  LuaClass<Prefs>("Prefs")
      .NoConstruction()
      .StaticMethod("SetInt", &Prefs::SetInt)
      .StaticMethod("GetInt", [](const std::string& key, std::optional<std::int32_t> defaultValue) {
        // Only an absent default becomes 0; one that is passed, negative or zero included, reaches
        // Prefs unchanged.
        return Prefs::GetInt(key, defaultValue.value_or(0));
      })
      .StaticMethod("SetFloat", &Prefs::SetFloat)
      .StaticMethod("GetFloat", [](const std::string& key, std::optional<float> defaultValue) {
        return Prefs::GetFloat(key, defaultValue.value_or(0.0f));
      })
      .StaticMethod("SetString", &Prefs::SetString)
      .StaticMethod("GetString", [](const std::string& key, std::optional<std::string> defaultValue) {
        // The fallback is a real string, so Prefs never has to deal with an absent default.
        return Prefs::GetString(key, defaultValue.value_or(std::string()));
      })
      .StaticMethod("HasKey", &Prefs::HasKey)
      .StaticMethod("DeleteKey", &Prefs::DeleteKey)
      .StaticMethod("DeleteAll", &Prefs::DeleteAll)
      .StaticMethod("Save", &Prefs::Save);

  // Only the plain forms: creation with a buffer size, options or security, and the
  // access-control queries, are no members here.
  LuaClass<ScriptFile>("File")
      .NoConstruction()
      .StaticMethod("ReadAllText", &ScriptFile::ReadAllText)
      .StaticMethod("ReadAllBytes", &ScriptFile::ReadAllBytes)
      .StaticMethod("ReadAllLines", &ScriptFile::ReadAllLines)
      .StaticMethod("WriteAllText", &ScriptFile::WriteAllText)
      .StaticMethod("WriteAllBytes", &ScriptFile::WriteAllBytes)
      .StaticMethod("WriteAllLines", &ScriptFile::WriteAllLines)
      .StaticMethod("AppendAllText", &ScriptFile::AppendAllText)
      .StaticMethod("Exists", &ScriptFile::Exists)
      .StaticMethod("Delete", &ScriptFile::Delete)
      .StaticMethod("Copy", [](const std::string& from, const std::string& to, std::optional<bool> overwrite) {
        // A function pointer does not carry the default argument declared in the header, so the
        // lambda supplies it again: a script that omits `overwrite` gets false, and an existing
        // target is refused.
        ScriptFile::Copy(from, to, overwrite.value_or(false));
      })
      .StaticMethod("Move", &ScriptFile::Move)
      .StaticMethod("Create", &ScriptFile::Create)
      .Hide("GetAccessControl")
      .Hide("SetAccessControl");
}

}  // namespace nuvo
