#pragma once
// Lets a Lua script wait for something only the step-routine scheduler can wait for (a time, an
// HTTP request, a step routine, the next frame) and be called back once it is over. Scripts add
// it to a scene object of their own; its routines stop with that object.

#include "engine/core/behaviour.h"
#include "engine/lua/lua_function.h"
#include "engine/lua/lua_value.h"

class Coroutine_Runner : public nuvo::Behaviour {
 public:
  // Starts a step routine on this component that waits once on `to_yield`, then calls `callback`
  // once. A host step routine or a script step object is started as a routine of its own on this
  // component and waited for until it has finished; a time wait waits its seconds, an HTTP
  // request until it is done, nil (and any other value) until the next frame. The call returns at
  // once: the callback always runs in a later scheduler pass, and never once the component's
  // object is deactivated or destroyed. Throws std::invalid_argument for an empty callback.
  void YieldAndCallback(nuvo::LuaValue to_yield, nuvo::LuaFunction callback);
};
