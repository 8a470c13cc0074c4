#pragma once
// Hides secrets (the app secret, a login code, tokens) in a text bound for the log, such as a
// transfer's error text quoting the request's address or an errmsg echoing the code. A secret is
// looked for as it came and percent-encoded, as it stands in a query. One of 4 characters or more
// is replaced wherever it occurs; a shorter one only where it stands alone as a value (a query
// value, a JSON field, a whole word), never inside other words: a one-letter refresh token leaves
// "invalid refresh_token" as it is.

#include <string>
#include <string_view>
#include <vector>

class SecretMask {
 public:
  static constexpr std::string_view kMask = "***";
  // Secrets shorter than this are masked only where they stand alone.
  static constexpr std::size_t kShortSecret = 4;

  // `text` with the secrets (empty ones are ignored) replaced by kMask.
  static std::string Masked(std::string_view text, const std::vector<std::string>& secrets);
};
