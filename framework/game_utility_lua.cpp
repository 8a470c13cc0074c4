// Script registration of GameUtility: every public operation, by the names scripts use.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/framework_lua.h"
#include "framework/game_utility.h"

namespace Zel_Framework {

void RegisterGameUtilityLua() {
  static const bool registered = [] {
    using G = GameUtility;
    using Texts = std::vector<std::string>;
    using Files = std::optional<Texts>;
    using ByExtensions = Files (*)(const std::string&, const std::optional<Texts>&, bool);
    using ByPattern = Files (*)(const std::string&, const std::string&);
    nuvo::LuaClass<G>("GameUtility")
        .Constant("AssetsFolderName", G::AssetsFolderName)
        .StaticProperty("NetAvailable", &G::NetAvailable)
        .StaticProperty("IsWifi", &G::IsWifi)
        .StaticMethod("FormatToNuvoPath", &G::FormatToNuvoPath)
        .StaticMethod("FormatToSysFilePath", &G::FormatToSysFilePath)
        .StaticMethod("FullPathToAssetPath", &G::FullPathToAssetPath)
        .StaticMethod("GetFileExtension", &G::GetFileExtension)
        .StaticMethod("CombineToNuvoPath", &G::CombineToNuvoPath)
        // First fit wins: (folder, extensions, exclude), then (folder, pattern), then the
        // extensions form with its defaults left out: (folder) or (folder, extensions).
        .StaticMethod("GetSpecifyFilesInFolder", static_cast<ByExtensions>(&G::GetSpecifyFilesInFolder))
        .StaticMethod("GetSpecifyFilesInFolder", static_cast<ByPattern>(&G::GetSpecifyFilesInFolder))
        .StaticMethod("GetSpecifyFilesInFolder",
                      [](const std::string& path, std::optional<Texts> extensions) {
                        return G::GetSpecifyFilesInFolder(path, extensions, false);
                      })
        .StaticMethod("GetAllFilesInFolder", &G::GetAllFilesInFolder)
        .StaticMethod("GetAllDirsInFolder", &G::GetAllDirsInFolder)
        .StaticMethod("CheckFileAndCreateDirWhenNeeded", &G::CheckFileAndCreateDirWhenNeeded)
        .StaticMethod("CheckDirAndCreateWhenNeeded", &G::CheckDirAndCreateWhenNeeded)
        .StaticMethod("DeleteDirectory", &G::DeleteDirectory)
        .StaticMethod("SafeWriteAllBytes",
                      [](const std::string& outFile, const std::vector<std::uint8_t>& outBytes) {
                        return G::SafeWriteAllBytes(outFile, outBytes);
                      })
        .StaticMethod("SafeWriteAllLines", &G::SafeWriteAllLines)
        .StaticMethod("SafeWriteAllText", &G::SafeWriteAllText)
        .StaticMethod("SafeReadAllBytes", &G::SafeReadAllBytes)
        .StaticMethod("SafeReadAllLines", &G::SafeReadAllLines)
        .StaticMethod("SafeReadAllText", &G::SafeReadAllText)
        .StaticMethod("SafeClearDir", &G::SafeClearDir)
        .StaticMethod("SafeDeleteDir", &G::SafeDeleteDir)
        .StaticMethod("SafeDeleteFile", &G::SafeDeleteFile)
        .StaticMethod("SafeRenameFile", &G::SafeRenameFile)
        .StaticMethod("SafeCopyFile", &G::SafeCopyFile)
        .StaticMethod("MD5FileByPath", &G::MD5FileByPath)
        .StaticMethod("MD5FileByContent", &G::MD5FileByContent)
        .StaticMethod("ConductEncryption", &G::ConductEncryption)
        .StaticMethod("ConductDecrypt", &G::ConductDecrypt);
    return true;
  }();
  (void)registered;
}

}  // namespace Zel_Framework
