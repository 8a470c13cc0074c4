#pragma once
// Registers the Lua host's components as scene-document types: "LuaBehaviour" (with its fields
// luaScriptPath, injections, InjectStrings and InjectFloats) and "Coroutine_Runner" (no fields).
// Scripts add them by these names too (GameObject:AddComponent). Calling again does no harm.

void RegisterLuaHostComponentTypes();
