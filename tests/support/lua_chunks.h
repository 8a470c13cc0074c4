#pragma once
// Running test chunks in a Lua environment: the first result, or the script error a chunk raises.

#include <gtest/gtest.h>

#include <string>

#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"

namespace holdfasts::test {

// The chunk's first result (nil when none).
inline nuvo::LuaValue EvalChunk(nuvo::LuaEnv& env, const std::string& chunk) {
  auto results = env.DoString(chunk);
  return results.empty() ? nuvo::LuaValue() : results.front();
}

// The message of the script error the chunk raises (fails the test when it raises none).
inline std::string ScriptErrorOf(nuvo::LuaEnv& env, const std::string& chunk) {
  try {
    env.DoString(chunk);
  } catch (const nuvo::LuaError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no script error from: " << chunk;
  return {};
}

}  // namespace holdfasts::test
