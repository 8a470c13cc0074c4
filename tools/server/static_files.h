#pragma once
// Maps request paths to files of the CDN tree, refusing every path that could leave it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace holdfasts::server {

class StaticFiles {
 public:
  // `root` must exist; it is made canonical and opened once, and every file is opened beneath that
  // descriptor. Throws std::runtime_error when the root cannot be opened.
  explicit StaticFiles(const std::filesystem::path& root);
  ~StaticFiles();
  StaticFiles(const StaticFiles&) = delete;
  StaticFiles& operator=(const StaticFiles&) = delete;

  enum class Result { Found, NotFound, Forbidden };
  struct Opened {
    Result result = Result::NotFound;
    int fd = -1;             // a read-only descriptor of a regular file (Found only); the caller closes it
    std::uint64_t size = 0;  // its size
  };

  // `path` is the request path after percent-decoding (so "%2e%2e" arrives as ".."). A ".." segment,
  // a NUL or a backslash is Forbidden (checked lexically); so is a file that could only be reached
  // by leaving the root, through a symbolic link or otherwise (the kernel's open beneath the root's
  // descriptor refuses it). Folders, missing files and everything outside the root's "AssetBundles"
  // folder (the endpoint states, the release history) are NotFound.
  Opened Open(std::string_view path) const;

  // The path of a request target, what Open takes: the target up to "?" or "#", with each %XX decoded
  // once and every other byte (a NUL among them) kept as it is, so the path check sees it.
  static std::string PathOfTarget(std::string_view target);

  const std::filesystem::path& Root() const { return root_; }

  // "text/plain; charset=utf-8" for .txt, "application/json" for .json, else application/octet-stream.
  static const char* ContentType(std::string_view file);

  // True for a file name that can never change content: "<md5>!name" or "<md5>-<md5>!name" (not a
  // version file's signature "<md5>!version.txt.sig", named after what it signs).
  static bool IsContentAddressed(std::string_view path);

 private:
  // The lexical check: Found with the path relative to the root ("AssetBundles/Android/..."), or why not.
  struct Checked {
    Result result = Result::NotFound;
    std::string relative;
  };
  static Checked CheckPath(std::string_view path);
  int OpenBeneath(const std::string& relative) const;

  std::filesystem::path root_;
  int rootFd_ = -1;
};

}  // namespace holdfasts::server
