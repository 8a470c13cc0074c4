#pragma once
// Maps request paths to files of the CDN tree, refusing every path that could leave it.

#include <filesystem>
#include <string>
#include <string_view>

namespace holdfasts::server {

class StaticFiles {
 public:
  // `root` must exist; it is made canonical once.
  explicit StaticFiles(const std::filesystem::path& root);

  enum class Result { Found, NotFound, Forbidden };
  struct Resolved {
    Result result = Result::NotFound;
    std::filesystem::path file;  // canonical, inside the root, a regular file (Found only)
  };

  // `path` is the request path after percent-decoding (so "%2e%2e" arrives as ".."). A ".." segment,
  // a NUL or a backslash is Forbidden; so is a file whose real location (after symbolic links) lies
  // outside the root. Folders, missing files and everything outside the root's "AssetBundles" folder
  // (the endpoint states, the release history) are NotFound.
  Resolved Resolve(std::string_view path) const;

  const std::filesystem::path& Root() const { return root_; }

  // "text/plain; charset=utf-8" for .txt, "application/json" for .json, else application/octet-stream.
  static const char* ContentType(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;
};

}  // namespace holdfasts::server
