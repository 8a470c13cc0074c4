#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it on destruction.

#include <filesystem>
#include <string>
#include <string_view>

namespace holdfasts::test {

// Test-owned scratch folder ("holdfasts-<prefix>-XXXXXX"); never shared between tests.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Path() / relative.
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes `content` to Path()/relative, creating folders; returns the full path.
  std::filesystem::path WriteFile(const std::filesystem::path& relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace holdfasts::test
