// Script registration of Launch: the members scripts may call on the launcher.

#include "launcher/launch_lua.h"

#include <string>

#include "engine/core/routine.h"
#include "engine/io/script_path_guard.h"
#include "engine/lua/lua_class.h"
#include "launcher/launch.h"

namespace {

// A copy the path guard refused: a routine that ends at once, so the script's wait ends too.
nuvo::Routine RefusedCopy() { co_return; }

}  // namespace

void RegisterLaunchLua() {
  nuvo::LuaClass<Launch>("Launch")
      .Base<nuvo::Behaviour>()
      .Method("OnDownloadVerFile", &Launch::OnDownloadVerFile)
      .Method("GetServerUrl", &Launch::GetServerUrl)
      // A host step routine: scripts wait for it with Coroutine_Runner.YieldAndCallback. Its two
      // paths stay inside the game's folders (nuvo::ScriptPathGuard).
      .StaticMethod("AsyncCopyFile", [](std::string inFile, std::string outFile) {
        using Access = nuvo::ScriptPathGuard::Access;
        if (!nuvo::ScriptPathGuard::Allows("AsyncCopyFile", inFile, Access::Read) ||
            !nuvo::ScriptPathGuard::Allows("AsyncCopyFile", outFile, Access::Write))
          return RefusedCopy();
        return Launch::AsyncCopyFile(inFile, outFile);
      });
}
