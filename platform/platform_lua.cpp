/*
 * Runs the script registrations of both platform classes in turn.
 */
#include "platform/platform_lua.h"

void RegisterPlatformLua() {
  RegisterPlatformWrapperLua();
  RegisterGPSManagerLua();
}
