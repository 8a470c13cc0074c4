// Script registration of GameUtility: every public operation, by the names scripts use. Every
// operation that takes a path asks nuvo::ScriptPathGuard first, so a script's files stay inside the
// game's folders; a refused call logs the guard's line and gives the operation's failure value
// (false, nil, an empty list, or nothing). The host's own C++ callers use GameUtility unguarded.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/script_path_guard.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/framework_lua.h"
#include "framework/game_utility.h"

namespace Zel_Framework {
namespace {

using Access = nuvo::ScriptPathGuard::Access;

// Asks the guard on behalf of one operation. The operation's name goes along with the path, so
// pass the name registered below, or a refusal is put down to the wrong call. GameUtility does not
// ask the guard itself, so each wrapper has to stop on a false answer before it calls the host.
bool Allowed(const char* operation, const std::string& path, Access access) {
  return nuvo::ScriptPathGuard::Allows(operation, path, access);
}

}  // namespace

// Entries bound straight to a GameUtility function work on texts, given content or the network
// state and open no file; the wrapped ones take a path that reaches the disk. A new operation with
// a path needs such a wrapper too, asking for the access its strongest effect calls for: Read to
// look, Write to create or fill, Remove to delete or move.
void RegisterGameUtilityLua() {
  using G = GameUtility;
  using Texts = std::vector<std::string>;
  using Files = std::optional<Texts>;
  // The quoted names are what scripts look up, so changing one breaks the scripts that use it,
  // even when the C++ side still builds.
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
      .StaticMethod("GetSpecifyFilesInFolder",
                    [](const std::string& path, const std::optional<Texts>& extensions, bool exclude) -> Files {
                      // The return type is spelled out because the two returns differ in type:
                      // nullopt here, the host's optional list below. Files are matched by
                      // GetFileExtension, whose results carry the dot and are lower case, so a
                      // script lists ".png" to keep "A.PNG".
                      if (!Allowed("GetSpecifyFilesInFolder", path, Access::Read)) return std::nullopt;
                      // Only a refusal is turned into nil here. An error during the listing itself
                      // passes through this wrapper to the script.
                      return G::GetSpecifyFilesInFolder(path, extensions, exclude);
                    })
      .StaticMethod("GetSpecifyFilesInFolder",
                    [](const std::string& path, const std::string& pattern) -> Files {
                      if (!Allowed("GetSpecifyFilesInFolder", path, Access::Read)) return std::nullopt;
                      // The pattern, such as "*.lua", is matched against file names and is no path
                      // of its own, so the folder is the only argument the guard has to judge.
                      return G::GetSpecifyFilesInFolder(path, pattern);
                    })
      .StaticMethod("GetSpecifyFilesInFolder",
                    [](const std::string& path, std::optional<Texts> extensions) -> Files {
                      if (!Allowed("GetSpecifyFilesInFolder", path, Access::Read)) return std::nullopt;
                      // This form has no exclude argument and fixes it to false: a script that
                      // wants all files but the listed extensions must use the three-argument
                      // form.
                      return G::GetSpecifyFilesInFolder(path, extensions, false);
                    })
      .StaticMethod("GetAllFilesInFolder",
                    [](const std::string& path) -> Files {
                      if (!Allowed("GetAllFilesInFolder", path, Access::Read)) return std::nullopt;
                      return G::GetAllFilesInFolder(path);
                    })
      .StaticMethod("GetAllDirsInFolder",
                    [](const std::string& path) -> Texts {
                      // A refused folder and one without subfolders both give an empty list, so a
                      // script cannot tell them apart by the result.
                      if (!Allowed("GetAllDirsInFolder", path, Access::Read)) return {};
                      return G::GetAllDirsInFolder(path);
                    })
      .StaticMethod("CheckFileAndCreateDirWhenNeeded",
                    [](const std::string& filePath) {
                      // The guard judges the file's own path, not that of the folder that may be
                      // created for it. Creating a folder deletes nothing, hence Write and not
                      // Remove.
                      if (Allowed("CheckFileAndCreateDirWhenNeeded", filePath, Access::Write))
                        G::CheckFileAndCreateDirWhenNeeded(filePath);
                    })
      .StaticMethod("CheckDirAndCreateWhenNeeded",
                    [](const std::string& folderPath) {
                      // Nothing is returned either way, so a script that depends on the folder
                      // learns of a refusal only when its next file operation fails.
                      if (Allowed("CheckDirAndCreateWhenNeeded", folderPath, Access::Write))
                        G::CheckDirAndCreateWhenNeeded(folderPath);
                    })
      .StaticMethod("DeleteDirectory",
                    [](const std::string& dirPath) {
                      // Unlike SafeDeleteDir, this one lets file errors reach the script. A
                      // refusal raises nothing, though: the deletion is just skipped.
                      if (Allowed("DeleteDirectory", dirPath, Access::Remove)) G::DeleteDirectory(dirPath);
                    })
      .StaticMethod("SafeWriteAllBytes",
                    [](const std::string& outFile, const std::vector<std::uint8_t>& outBytes) {
                      // The && reaches the host only after a yes, so a refused path and a failed
                      // write both read as false. The byte vector is handed on as a span, a view
                      // that has to stay valid only for this call.
                      return Allowed("SafeWriteAllBytes", outFile, Access::Write) &&
                             G::SafeWriteAllBytes(outFile, outBytes);
                    })
      .StaticMethod("SafeWriteAllLines",
                    [](const std::string& outFile, const Texts& outLines) {
                      return Allowed("SafeWriteAllLines", outFile, Access::Write) &&
                             G::SafeWriteAllLines(outFile, outLines);
                    })
      .StaticMethod("SafeWriteAllText",
                    [](const std::string& outFile, const std::string& text) {
                      // Replacing an existing file's content counts as Write here, while
                      // SafeRenameFile asks for Remove on the target it replaces.
                      return Allowed("SafeWriteAllText", outFile, Access::Write) && G::SafeWriteAllText(outFile, text);
                    })
      .StaticMethod("SafeReadAllBytes",
                    [](const std::string& inFile) -> std::optional<std::vector<std::uint8_t>> {
                      // nil covers a refused path as well as a failed read, so scripts need one
                      // test for both.
                      if (!Allowed("SafeReadAllBytes", inFile, Access::Read)) return std::nullopt;
                      return G::SafeReadAllBytes(inFile);
                    })
      .StaticMethod("SafeReadAllLines",
                    [](const std::string& inFile) -> Files {
                      if (!Allowed("SafeReadAllLines", inFile, Access::Read)) return std::nullopt;
                      return G::SafeReadAllLines(inFile);
                    })
      .StaticMethod("SafeReadAllText",
                    [](const std::string& inFile) -> std::optional<std::string> {
                      if (!Allowed("SafeReadAllText", inFile, Access::Read)) return std::nullopt;
                      return G::SafeReadAllText(inFile);
                    })
      .StaticMethod("SafeClearDir",
                    [](const std::string& folderPath) {
                      // Emptying a folder deletes what it holds, so Write would not be enough.
                      return Allowed("SafeClearDir", folderPath, Access::Remove) && G::SafeClearDir(folderPath);
                    })
      .StaticMethod("SafeDeleteDir",
                    [](const std::string& folderPath) {
                      return Allowed("SafeDeleteDir", folderPath, Access::Remove) && G::SafeDeleteDir(folderPath);
                    })
      .StaticMethod("SafeDeleteFile",
                    [](const std::string& filePath) {
                      return Allowed("SafeDeleteFile", filePath, Access::Remove) && G::SafeDeleteFile(filePath);
                    })
      .StaticMethod("SafeRenameFile",
                    [](const std::string& sourceFileName, const std::string& destFileName) {
                      // Both ends are removed or replaced.
                      return Allowed("SafeRenameFile", sourceFileName, Access::Remove) &&
                             Allowed("SafeRenameFile", destFileName, Access::Remove) &&
                             G::SafeRenameFile(sourceFileName, destFileName);
                    })
      .StaticMethod("SafeCopyFile",
                    [](const std::string& fromFile, const std::string& toFile) {
                      // The source is only read, so Read is enough for it, where SafeRenameFile
                      // asks for Remove because its source goes away. The checks run left to
                      // right: a refused source ends the call before the target is asked about,
                      // and nothing is copied unless both pass.
                      return Allowed("SafeCopyFile", fromFile, Access::Read) &&
                             Allowed("SafeCopyFile", toFile, Access::Write) && G::SafeCopyFile(fromFile, toFile);
                    })
      .StaticMethod("MD5FileByPath",
                    [](const std::string& file) {
                      // Hashing lets its errors reach the caller: a refused file is such an error.
                      if (!Allowed("MD5FileByPath", file, Access::Read))
                        throw std::runtime_error("md5file() fail, error:" + file + " is outside the game's folders");
                      // A refusal above and a failure in here reach the script as the same kind of
                      // error with the same opening text, so one handler covers both.
                      return G::MD5FileByPath(file);
                    })
      .StaticMethod("MD5FileByContent", &G::MD5FileByContent)
      .StaticMethod("ConductEncryption", &G::ConductEncryption)
      .StaticMethod("ConductDecrypt", &G::ConductDecrypt);
}

}  // namespace Zel_Framework
