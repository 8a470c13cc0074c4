/*
 * Converts between the text of --answer and a policy: whole words are matched first,
 * case-sensitively, then the ok: prefix with its count; a parsed policy written back as text
 * parses to the same policy.
 */
#include "app/headless/answer_policy.h"

#include <charconv>

namespace holdfasts {

std::string ParseAnswerPolicy(std::string_view text, AnswerPolicy& policy) {
  if (text == "cancel") {
    policy = {AnswerPolicy::Kind::Cancel, 0};
    return {};
  }
  if (text == "ok") {
    policy = {AnswerPolicy::Kind::Ok, 0};
    return {};
  }
  if (text == "pointer") {
    policy = {AnswerPolicy::Kind::Pointer, 0};
    return {};
  }
  const std::string usage = "; use cancel, ok, ok:N (N a whole number, 0 or more) or pointer";
  if (text.starts_with("ok:")) {
    const std::string_view digits = text.substr(3);
    int count = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars accepts a leading minus, so ok:-1 would give -1; this check refuses it, and an
    // empty N.
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    // A count too large for int is all digits but sets ec.
    if (!allDigits || ec != std::errc() || end != digits.data() + digits.size())
      return "--answer " + std::string(text) + ": N is not a whole number of 0 or more (or too large)" + usage;
    // ok:007 stores 7; ok:0 is accepted and grants no 确定.
    policy = {AnswerPolicy::Kind::OkThenCancel, count};
    return {};
  }
  return "--answer " + std::string(text) + ": unknown answer" + usage;
}

std::string AnswerPolicyText(const AnswerPolicy& policy) {
  switch (policy.kind) {
    case AnswerPolicy::Kind::Cancel:
      return "cancel";
    case AnswerPolicy::Kind::Ok:
      return "ok";
    case AnswerPolicy::Kind::OkThenCancel:
      return "ok:" + std::to_string(policy.okCount);
    case AnswerPolicy::Kind::Pointer:
      return "pointer";
  }
  // Reached only when kind holds none of the enumerators.
  return "cancel";
}

}  // namespace holdfasts
