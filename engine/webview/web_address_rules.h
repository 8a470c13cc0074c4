#pragma once
// Which addresses a web view may show. Pages come from the network and from downloaded content, so:
// http and https (certificates checked by the engine) and the engine's own about:, data: and blob:
// addresses load; a registered message scheme becomes a message to the game; a file: address loads
// only when it names a file inside the packaged or the writable data folder (links resolved first);
// every other scheme (tel:, intent:, mailto:, ...) is ignored.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

class WebAddressRules {
 public:
  enum class Kind { Web, Message, File, Other };

  // The lower-cased scheme of an address ("" when it has none).
  static std::string SchemeOf(std::string_view url);
  // Message: the scheme is one of `messageSchemes` (compared without case).
  static Kind Classify(std::string_view url, const std::vector<std::string>& messageSchemes);
  // Whether a file: address names a file inside one of `folders` once links are resolved; `reason`
  // says why not.
  static bool FileAllowed(std::string_view url, const std::vector<std::filesystem::path>& folders, std::string* reason);
  // The packaged and the writable data folders of the running host.
  static std::vector<std::filesystem::path> DataFolders();
};

}  // namespace nuvo
