#pragma once
// Small services shared by the host and the scripts: path texts, folder listings, file operations that
// never let an error escape ("Safe"), MD5 digests, the AES/Base64 text cipher and single instances.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"

class GameUtility {
 public:
  static inline const std::string AssetsFolderName = "Assets";

  // Network state, read from the platform on every access: reachable in any way, and reachable
  // through a local-area network (Wi-Fi).
  static bool NetAvailable();
  static bool IsWifi();

  // Path texts. The host's own form uses "/" only.
  static std::string FormatToNuvoPath(const std::string& path);
  static std::string FormatToSysFilePath(const std::string& path);
  // "{0}/{1}" in "/" form; separators already present are kept ("a/" and "c" give "a//c").
  static std::string CombineToNuvoPath(const std::string& path1, const std::string& path2);
  // "Assets" + the path with the application data path removed, when it lies under it; else none.
  static std::optional<std::string> FullPathToAssetPath(const std::string& full_path);
  // Extension of the last path element with its dot, lower case; "" when there is none.
  static std::string GetFileExtension(const std::string& path);

  // Folder listings, recursive, sorted; each path begins with `path`. Errors reach the caller.
  // With `extensions`, keep files whose GetFileExtension is listed (or, with `exclude`, is not).
  static std::optional<std::vector<std::string>> GetSpecifyFilesInFolder(
      const std::string& path, const std::optional<std::vector<std::string>>& extensions = std::nullopt,
      bool exclude = false);
  // Files whose names match the wildcard `pattern` ("*" any run, "?" one character).
  static std::optional<std::vector<std::string>> GetSpecifyFilesInFolder(const std::string& path,
                                                                         const std::string& pattern);
  static std::optional<std::vector<std::string>> GetAllFilesInFolder(const std::string& path);
  static std::vector<std::string> GetAllDirsInFolder(const std::string& path);

  // Folders. Errors reach the caller.
  static void CheckFileAndCreateDirWhenNeeded(const std::string& filePath);
  static void CheckDirAndCreateWhenNeeded(const std::string& folderPath);
  // Deletes the folder and everything in it, read-only files included; symbolic links are removed,
  // never followed.
  static void DeleteDirectory(const std::string& dirPath);

  // Safe file operations: every error is logged as one error line and turned into the return value.
  // Writes replace the target through a temporary file in the same folder and a rename, so a reader
  // sees the old file or the new one, never a half-written one.
  static bool SafeWriteAllBytes(const std::string& outFile, std::span<const std::uint8_t> outBytes);
  static bool SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines);
  static bool SafeWriteAllText(const std::string& outFile, const std::string& text);
  static std::optional<std::vector<std::uint8_t>> SafeReadAllBytes(const std::string& inFile);
  static std::optional<std::vector<std::string>> SafeReadAllLines(const std::string& inFile);
  static std::optional<std::string> SafeReadAllText(const std::string& inFile);
  static bool SafeClearDir(const std::string& folderPath);
  static bool SafeDeleteDir(const std::string& folderPath);
  static bool SafeDeleteFile(const std::string& filePath);
  static bool SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName);
  static bool SafeCopyFile(const std::string& fromFile, const std::string& toFile);

  // MD5 digests as 32 lower-case hex digits. Failures throw std::runtime_error("md5file() fail, error:...").
  static std::string MD5FileByPath(const std::string& file);
  static std::string MD5FileByContent(const std::string& content);

  // AES-ECB with PKCS#7 padding; the key's bytes must number 16, 24 or 32. The ciphertext travels as
  // standard Base64. Bad keys, bad Base64 and damaged data throw std::runtime_error.
  static std::string ConductEncryption(const std::string& input, const std::string& key);
  static std::vector<std::uint8_t> ConductDecrypt(const std::string& decryptStr, const std::string& key);

  // The one component of type T. `instance` is the caller's static slot; it reads empty once its
  // component is destroyed. A live slot is returned as it is; otherwise the first active T of the
  // loaded scenes fills it (left unmarked); otherwise a new scene object `name` carrying a new T
  // does, marked to survive scene loads when `isDontDestroy`. Main thread only.
  template <class T>
  static T* GetInstance(nuvo::Ref<T>& instance, const std::string& name, bool isDontDestroy = true) {
    if (T* live = instance.Get()) return live;
    if (T* found = nuvo::SceneManager::Get().FindObjectOfType<T>()) {
      instance = nuvo::Ref<T>(found);
      return found;
    }
    nuvo::GameObject* object = nuvo::GameObject::Create(name);
    T* created = object->AddComponent<T>();
    if (isDontDestroy) nuvo::DontDestroyOnLoad(object);
    instance = nuvo::Ref<T>(created);
    return created;
  }
};
