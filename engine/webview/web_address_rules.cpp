/*
 * Sorts addresses by scheme and decides whether a file: address may be shown. Classify relies on
 * SchemeOf for a checked, lower-cased scheme. FileAllowed strips the address to its path, decodes
 * it, resolves links and compares the result with each folder, resolved in turn. It does not look
 * at the scheme but drops the first five characters, so Classify must have answered File before it
 * is called.
 */
#include "engine/webview/web_address_rules.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/core/application.h"
#include "engine/io/safe_path.h"
#include "engine/webview/web_message.h"

namespace nuvo {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The folder's real path (links resolved); empty when it cannot be had.
fs::path RealFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return ec ? fs::path() : real;
}

}  // namespace

std::string WebAddressRules::SchemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  // "1a:b" has no scheme, because the first character must be a letter.
  const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) != 0 &&
                     std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                       return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
                     });
  return valid ? Lower(scheme) : std::string();
}

WebAddressRules::Kind WebAddressRules::Classify(std::string_view url, const std::vector<std::string>& messageSchemes) {
  const std::string scheme = SchemeOf(url);
  // These come before the message schemes, so registering "https" as one does not take web
  // addresses over.
  if (scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" || scheme == "blob") return Kind::Web;
  if (scheme == "file") return Kind::File;
  if (!scheme.empty())
    for (const std::string& message : messageSchemes)
      if (Lower(message) == scheme) return Kind::Message;
  return Kind::Other;
}

bool WebAddressRules::FileAllowed(std::string_view url, const std::vector<fs::path>& folders, std::string* reason) {
  auto refuse = [reason](std::string why) {
    if (reason != nullptr) *reason = std::move(why);
    return false;
  };
  std::string_view rest = url.substr(std::min(url.size(), std::string_view("file:").size()));
  // Cut before decoding, so an escaped %3F or %23 stays part of the file name.
  if (const std::size_t end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && Lower(host) != "localhost") return refuse("a file: address names another host");
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  // Decoded before the path is resolved, so /data/%2e%2e/x resolves just like /data/../x.
  const std::string path = WebMessage::Decode(rest);
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
    return refuse("a file: address needs an absolute path");
  std::error_code ec;
  // A missing file is no error here: weakly_canonical resolves the part that exists and normalizes
  // the rest.
  const fs::path real = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return refuse("the file cannot be resolved: " + ec.message());
  for (const fs::path& folder : folders) {
    const fs::path root = RealFolder(folder);
    if (root.empty()) continue;
    // With root /g/data, /g/data/a.html gives a.html, and /g/other/a.html gives ../other/a.html,
    // which leaves the root.
    const fs::path relative = real.lexically_relative(root);
    if (!relative.empty() && SafePath::IsSafeRelative(relative.generic_string()) &&
        SafePath::Join(root, relative.generic_string()).has_value())
      return true;
  }
  return refuse("the file is outside the game's data folders");
}

std::vector<fs::path> WebAddressRules::DataFolders() {
  return {fs::path(Application::PackagedDataPath()), fs::path(Application::WritableDataPath())};
}

}  // namespace nuvo
