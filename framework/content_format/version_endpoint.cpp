#include "framework/content_format/version_endpoint.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/json/json.h"
#include "framework/content_format/install_id.h"

namespace holdfasts::content_format {
namespace {

std::int32_t StateInt(const nuvo::OrderedJson& entry, const std::string& platform, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (!it->is_number_integer()) throw std::runtime_error(platform + "." + key + " is not an integer");
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error(platform + "." + key + " does not fit a 32-bit integer");
  return static_cast<std::int32_t>(value);
}

std::string StateText(const nuvo::OrderedJson& entry, const std::string& platform, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return {};
  if (!it->is_string()) throw std::runtime_error(platform + "." + key + " is not a string");
  return it->get<std::string>();
}

VersionAnswer AnswerIn(const nuvo::OrderedJson& entry, const std::string& platform) {
  VersionAnswer answer;
  if (const auto ok = entry.find("ok"); ok != entry.end() && ok->is_boolean()) answer.ok = ok->get<bool>();
  answer.version = StateText(entry, platform, "version");
  answer.url = StateText(entry, platform, "url");
  while (!answer.url.empty() && answer.url.back() == '/') answer.url.pop_back();
  answer.minimumVer = StateInt(entry, platform, "minimumVer");
  answer.permissionsVer = StateInt(entry, platform, "permissionsVer");
  answer.signature = StateText(entry, platform, "signature");
  return answer;
}

}  // namespace

std::string VersionRequest::ToJson() const {
  nuvo::OrderedJson value = nuvo::Json::ToValue(*this);
  if (args.install.empty()) value["args"].erase("install");
  return nuvo::Json::Dump(value);
}

std::optional<VersionRequest> VersionRequest::Parse(std::string_view body, std::string& error) {
  const auto value = nuvo::OrderedJson::parse(body, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    error = "the request body is not a JSON object";
    return std::nullopt;
  }
  const auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string() || *cmd != "version") {
    error = "\"cmd\" must be \"version\"";
    return std::nullopt;
  }
  const auto args = value.find("args");
  if (args == value.end() || !args->is_object()) {
    error = "\"args\" must be an object";
    return std::nullopt;
  }
  const auto platform = args->find("platform");
  if (platform == args->end() || !platform->is_string() || platform->get_ref<const std::string&>().empty()) {
    error = "\"args.platform\" must be a platform name such as \"android\"";
    return std::nullopt;
  }
  VersionRequest request;
  request.args.platform = platform->get<std::string>();
  if (const auto install = args->find("install"); install != args->end() && install->is_string() &&
                                                  InstallId::IsValid(install->get_ref<const std::string&>()))
    request.args.install = install->get<std::string>();
  return request;
}

std::string VersionAnswer::ToJson() const {
  nuvo::OrderedJson value = nuvo::Json::ToValue(*this);
  if (signature.empty()) value.erase("signature");
  return nuvo::Json::Dump(value);
}

std::optional<VersionAnswer> VersionAnswer::FromJson(std::string_view text) { return nuvo::Json::Read<VersionAnswer>(text); }

std::string VersionEndpoint::PlatformKey(std::string_view platform) {
  std::string key(platform);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

std::string VersionEndpoint::Url(std::string_view serverBase) {
  while (!serverBase.empty() && serverBase.back() == '/') serverBase.remove_suffix(1);
  return std::string(serverBase) + std::string(Path);
}

const VersionAnswer& StagedRelease::For(std::string_view installId) const {
  if (percent >= 100 || !previous) return current;
  return InstallId::Reaches(installId, percent) ? current : *previous;
}

StagedRelease StagedRelease::RollingOut(const VersionAnswer& release, int percent, const VersionAnswer* servedBefore) {
  StagedRelease staged;
  staged.current = release;
  if (percent < 100 && servedBefore != nullptr && servedBefore->version != release.version) {
    staged.percent = percent;
    staged.previous = *servedBefore;
  }
  return staged;
}

std::map<std::string, VersionAnswer> VersionEndpoint::ReadState(std::string_view text) {
  std::map<std::string, VersionAnswer> answers;
  for (auto& [platform, release] : ReadStaged(text)) answers[platform] = std::move(release.current);
  return answers;
}

std::map<std::string, StagedRelease> VersionEndpoint::ReadStaged(std::string_view text) {
  const auto state = nuvo::OrderedJson::parse(text, nullptr, false);
  if (state.is_discarded()) throw std::runtime_error("not valid JSON");
  if (!state.is_object()) throw std::runtime_error("not a JSON object");
  std::map<std::string, StagedRelease> releases;
  for (const auto& [platform, entry] : state.items()) {
    // Other keys may sit beside the platforms' answers; only objects are answers.
    if (!entry.is_object()) continue;
    StagedRelease release;
    release.current = AnswerIn(entry, platform);
    if (entry.contains("percent")) {
      release.percent = StateInt(entry, platform, "percent");
      if (release.percent < 1 || release.percent > 100) throw std::runtime_error(platform + ".percent is not 1 to 100");
    }
    if (const auto previous = entry.find("previous"); previous != entry.end()) {
      if (!previous->is_object()) throw std::runtime_error(platform + ".previous is not an object");
      release.previous = AnswerIn(*previous, platform + ".previous");
    }
    releases[PlatformKey(platform)] = std::move(release);
  }
  return releases;
}

std::string VersionEndpoint::RecordInState(std::optional<std::string_view> state, const std::string& platform,
                                           const VersionAnswer& answer) {
  nuvo::OrderedJson value = nuvo::OrderedJson::object();
  if (state) {
    std::string error;
    std::optional<nuvo::OrderedJson> parsed = nuvo::Json::Parse(*state, &error);
    if (!parsed || !parsed->is_object()) throw std::runtime_error(error.empty() ? "not an object" : error);
    value = std::move(*parsed);
  }
  value[platform] = nuvo::Json::ToValue(answer);
  if (answer.signature.empty()) value[platform].erase("signature");
  return value.dump(2) + "\n";
}

std::string VersionEndpoint::RecordInState(std::optional<std::string_view> state, const std::string& platform,
                                           const StagedRelease& release) {
  nuvo::OrderedJson value = nuvo::OrderedJson::parse(RecordInState(state, platform, release.current));
  if (release.percent < 100 && release.previous) {
    value[platform]["percent"] = release.percent;
    value[platform]["previous"] = nuvo::Json::ToValue(*release.previous);
    if (release.previous->signature.empty()) value[platform]["previous"].erase("signature");
  }
  return value.dump(2) + "\n";
}

}  // namespace holdfasts::content_format
