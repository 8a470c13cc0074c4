#include "tools/server/static_files.h"

#include <system_error>

#include "framework/content_format/content_names.h"

namespace holdfasts::server {

StaticFiles::StaticFiles(const std::filesystem::path& root) : root_(std::filesystem::canonical(root)) {}

StaticFiles::Resolved StaticFiles::Resolve(std::string_view path) const {
  Resolved out;
  if (!path.starts_with('/')) {
    out.result = Result::Forbidden;
    return out;
  }
  std::filesystem::path relative;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." || segment.find('\0') != std::string_view::npos ||
        segment.find('\\') != std::string_view::npos) {
      out.result = Result::Forbidden;
      return out;
    }
    relative /= std::string(segment);
  }
  // Only the published files are served: the endpoint states, the release history and anything else
  // at the tree's root stay private.
  if (relative.empty() || *relative.begin() != content_format::ContentNames::BundlesFolder) return out;

  std::error_code ec;
  const auto real = std::filesystem::canonical(root_ / relative, ec);
  if (ec) return out;
  // Component-wise prefix test: a symbolic link inside the tree may point anywhere.
  auto r = root_.begin();
  auto f = real.begin();
  for (; r != root_.end(); ++r, ++f) {
    if (f == real.end() || *r != *f) {
      out.result = Result::Forbidden;
      return out;
    }
  }
  if (!std::filesystem::is_regular_file(real, ec)) return out;
  out.result = Result::Found;
  out.file = real;
  return out;
}

const char* StaticFiles::ContentType(const std::filesystem::path& file) {
  const auto ext = file.extension();
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  return "application/octet-stream";
}

}  // namespace holdfasts::server
