// Script registration of Launch: the members scripts may call on the launcher.

#include "launcher/launch_lua.h"

#include <string>

#include "engine/lua/lua_class.h"
#include "launcher/launch.h"

void RegisterLaunchLua() {
  static const bool registered = [] {
    nuvo::LuaClass<Launch>("Launch")
        .Base<nuvo::Behaviour>()
        .Method("OnDownloadVerFile", &Launch::OnDownloadVerFile)
        .Method("GetServerUrl", &Launch::GetServerUrl)
        // A host step routine: scripts wait for it with Coroutine_Runner.YieldAndCallback.
        .StaticMethod("AsyncCopyFile",
                      [](std::string inFile, std::string outFile) { return Launch::AsyncCopyFile(inFile, outFile); });
    return true;
  }();
  (void)registered;
}
