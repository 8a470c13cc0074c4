#pragma once
// Whole-file reads and atomic writes, line splitting and folder walks shared by the engine.
// Failures are return values: none/false, with the reason in `error` when one is given.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/bytes.h"

namespace nuvo {

class Files {
 public:
  // The whole file. A missing file, a folder or a read error gives none.
  static std::optional<Bytes> ReadAllBytes(const std::filesystem::path& path, std::string* error = nullptr);
  // The whole file as text; a UTF-8 byte-order mark at the start is dropped.
  static std::optional<std::string> ReadAllText(const std::filesystem::path& path, std::string* error = nullptr);
  // The file's lines (see SplitLines).
  static std::optional<std::vector<std::string>> ReadAllLines(const std::filesystem::path& path,
                                                              std::string* error = nullptr);

  // Replaces the file atomically (temporary file beside it, flushed, renamed over it); on failure
  // the old file is left as it was. The folder must exist (see CreateParentFolders).
  static bool WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                            std::string* error = nullptr);
  static bool WriteAllText(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);
  // One line per element, each ending with "\n".
  static bool WriteAllLines(const std::filesystem::path& path, std::span<const std::string> lines,
                            std::string* error = nullptr);

  // Copies `from` over `to` through a temporary file beside `to`: a failed copy leaves the old
  // target, and copying a file onto itself keeps it. The target's folder must exist.
  static bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);
  // Renames in one step, replacing the target; across file systems copies over the target, then
  // removes the source.
  static bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);
  // Deletes the folder and everything in it, read-only files and folders included; symbolic links
  // are removed, never followed. Stops at the first entry that cannot be removed.
  static bool DeleteFolder(const std::filesystem::path& folder, std::string* error = nullptr);

  // Creates the folder that holds `path`, with every missing folder above it.
  static bool CreateParentFolders(const std::filesystem::path& path, std::string* error = nullptr);

  // Splits at "\r\n", "\n" or "\r"; a line break at the very end does not start another line,
  // so "a\n" gives {"a"} and "a\n\n" gives {"a", ""}. A leading byte-order mark is dropped.
  static std::vector<std::string> SplitLines(std::string_view text);

  // Every file under `folder` (in subfolders too when `recursive`), each path beginning with
  // `folder`, sorted by path. Symbolic links to folders are not followed. Not a folder: none.
  static std::optional<std::vector<std::filesystem::path>> ListFiles(const std::filesystem::path& folder,
                                                                     bool recursive = true,
                                                                     std::string* error = nullptr);
  // Every folder under `folder`, likewise.
  static std::optional<std::vector<std::filesystem::path>> ListFolders(const std::filesystem::path& folder,
                                                                       bool recursive = true,
                                                                       std::string* error = nullptr);
};

}  // namespace nuvo
