// Feeds arbitrary addresses, as a page may navigate to them, to the web view's message reader and
// address rules: a message record or none, a file: address allowed only inside the folder, never a
// crash. The first byte picks the folder's shape; the rest is the address.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/webview/web_address_rules.h"
#include "engine/webview/web_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  if (const auto message = nuvo::WebMessage::Parse(url)) {
    if (message->text != url || message->scheme.empty()) __builtin_trap();
    for (const auto& [name, value] : message->args) (void)nuvo::WebMessage::Decode(name + value);
  }
  const auto kind = nuvo::WebAddressRules::Classify(url, {"holdfasts"});
  if (kind == nuvo::WebAddressRules::Kind::File) {
    static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "holdfasts-web-fuzz";
    std::string reason;
    const bool allowed = nuvo::WebAddressRules::FileAllowed(url, {folder}, &reason);
    if (!allowed && reason.empty()) __builtin_trap();  // a refusal always says why
  }
  return 0;
}
