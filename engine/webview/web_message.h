#pragma once
// What a web view makes of a page's request to the game: a navigation to one of its message schemes
// ("holdfasts://close?x=1&y=%E4%BD%A0"), which the view cancels and hands on as this record.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nuvo {

struct WebMessage {
  std::string text;    // the whole address, as the page gave it
  std::string scheme;  // "holdfasts"
  std::string path;    // host and path: "close", "share/done"
  std::map<std::string, std::string> args;  // the query's arguments; empty without a query

  // The record of an address "scheme://host/path?query#fragment". Arguments are split at "&" and at
  // the first "="; "%XX" sequences are decoded as bytes and the result read as UTF-8 text; "+" is
  // kept as it is; a bad "%" sequence is kept as written; a repeated name keeps its last value.
  // None when the address has no "scheme:".
  static std::optional<WebMessage> Parse(std::string_view url);
  // "%XX" sequences decoded as bytes, the result read as UTF-8 (a byte that is not becomes U+FFFD);
  // anything else (a bad sequence too) kept as written.
  static std::string Decode(std::string_view text);
};

}  // namespace nuvo
