/*
 * Turns install reports into JSON and back, with the strictness on the reading side. Parse fills a
 * default report key by key and stops at the first value that breaks a rule, leaving the reason in
 * `error`. ToJson writes the fields as they are, without these checks.
 */
#include "framework/content_format/install_report.h"

#include <algorithm>
#include <array>

#include "engine/json/json.h"
#include "framework/content_format/install_id.h"

namespace holdfasts::content_format {

std::string InstallReport::ToJson() const { return nuvo::Json::Write(*this); }

std::optional<InstallReport> InstallReport::Parse(std::string_view text, std::string& error) {
  // The last argument turns exceptions off: malformed text comes back as a discarded value, tested
  // next.
  const auto value = nuvo::OrderedJson::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    error = "a report is a JSON object";
    return std::nullopt;
  }
  InstallReport report;
  // A missing key counts as success and leaves the field at its default; only a wrong type or an
  // overlong text fails. The limit counts bytes, not characters.
  const auto readText = [&](const char* key, std::string& out, std::size_t limit) {
    const auto it = value.find(key);
    if (it == value.end()) return true;
    if (!it->is_string() || it->get_ref<const std::string&>().size() > limit) {
      error = std::string("\"") + key + "\" must be a text of at most " + std::to_string(limit) + " bytes";
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  if (!readText("install", report.install, 64) || !readText("platform", report.platform, 64) ||
      !readText("channel", report.channel, 1024) || !readText("versionFile", report.versionFile, 1024) ||
      !readText("outcome", report.outcome, 64) || !readText("reason", report.reason, 4096))
    return std::nullopt;
  // The empty id is let through because a host may have none.
  if (!report.install.empty() && !InstallId::IsValid(report.install)) {
    error = "\"install\" must be an install id (32 hex digits)";
    return std::nullopt;
  }
  static constexpr std::array<std::string_view, 4> kOutcomes = {"installed", "fell_back", "refused", "unchanged"};
  // A missing outcome is still "" here and matches none of the four, which makes it the one key a
  // report must have.
  if (std::find(kOutcomes.begin(), kOutcomes.end(), report.outcome) == kOutcomes.end()) {
    error = "\"outcome\" must be installed, fell_back, refused or unchanged";
    return std::nullopt;
  }
  if (const auto bytes = value.find("bytes"); bytes != value.end()) {
    // The type is tested before get, and a fraction such as 1.5 is refused rather than cut to 1.
    if (!bytes->is_number_integer() || bytes->get<std::int64_t>() < 0) {
      error = "\"bytes\" must be a whole number, 0 or more";
      return std::nullopt;
    }
    report.bytes = bytes->get<std::int64_t>();
  }
  if (const auto seconds = value.find("seconds"); seconds != value.end()) {
    // The negated comparison would also refuse NaN, which is neither below nor above 0. The upper
    // bound of 1e7 seconds is about 115 days.
    if (!seconds->is_number() || !(seconds->get<double>() >= 0) || seconds->get<double>() > 1e7) {
      error = "\"seconds\" must be a number of seconds, 0 or more";
      return std::nullopt;
    }
    report.seconds = seconds->get<double>();
  }
  return report;
}

}  // namespace holdfasts::content_format
