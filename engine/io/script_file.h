#pragma once
// The scripts' file functions (script name `File`): whole-file reads and writes, existence, copy,
// move, delete and create, each asked of ScriptPathGuard first, so a script reaches only the
// game's folders. Writes replace a file atomically. Every failure (a refused path, a missing file,
// a full disk) throws std::runtime_error saying what failed; the binding makes it a script error.

#include <cstdint>
#include <string>
#include <vector>

namespace nuvo {

class ScriptFile {
 public:
  static std::string ReadAllText(const std::string& path);
  static std::vector<std::uint8_t> ReadAllBytes(const std::string& path);
  static std::vector<std::string> ReadAllLines(const std::string& path);
  static void WriteAllText(const std::string& path, const std::string& text);
  static void WriteAllBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
  static void WriteAllLines(const std::string& path, const std::vector<std::string>& lines);
  // Adds the text at the end, creating the file when it does not exist.
  static void AppendAllText(const std::string& path, const std::string& text);
  // False for folders, missing files and paths outside the game's folders (never an error).
  static bool Exists(const std::string& path);
  // Deleting a file that does not exist does nothing.
  static void Delete(const std::string& path);
  // Refuses an existing target unless `overwrite`.
  static void Copy(const std::string& from, const std::string& to, bool overwrite = false);
  // Refuses an existing target.
  static void Move(const std::string& from, const std::string& to);
  // An empty file (an existing one is emptied).
  static void Create(const std::string& path);
};

}  // namespace nuvo
