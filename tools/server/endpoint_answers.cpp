#include "tools/server/endpoint_answers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace holdfasts::server {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::int32_t ReadInt(const nlohmann::json& entry, const std::string& platform, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (!it->is_number_integer())
    throw std::runtime_error(platform + "." + key + " is not an integer");
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error(platform + "." + key + " does not fit a 32-bit integer");
  return static_cast<std::int32_t>(value);
}

std::string ReadText(const nlohmann::json& entry, const std::string& platform, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return {};
  if (!it->is_string()) throw std::runtime_error(platform + "." + key + " is not a string");
  return it->get<std::string>();
}

}  // namespace

EndpointAnswers::EndpointAnswers(std::filesystem::path stateFile) : file_(std::move(stateFile)) {}

std::map<std::string, PlatformAnswer> EndpointAnswers::Parse(const std::string& text) {
  const auto state = nlohmann::json::parse(text, nullptr, false);
  if (state.is_discarded()) throw std::runtime_error("not valid JSON");
  if (!state.is_object()) throw std::runtime_error("not a JSON object");
  std::map<std::string, PlatformAnswer> answers;
  for (const auto& [platform, entry] : state.items()) {
    // Other keys may sit beside the platforms' answers; only objects are answers.
    if (!entry.is_object()) continue;
    PlatformAnswer answer;
    answer.version = ReadText(entry, platform, "version");
    answer.url = ReadText(entry, platform, "url");
    while (!answer.url.empty() && answer.url.back() == '/') answer.url.pop_back();
    answer.minimumVer = ReadInt(entry, platform, "minimumVer");
    answer.permissionsVer = ReadInt(entry, platform, "permissionsVer");
    answers[Lower(platform)] = std::move(answer);
  }
  return answers;
}

EndpointAnswers::Lookup EndpointAnswers::Find(const std::string& platform) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file_, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(file_, ec);
  if (ec) {
    // Removed (or never written): answer from the last good state, if any.
    seen_ = false;
    if (!loaded_) error_.clear();
  } else if (!seen_ || time != seenTime_ || size != seenSize_) {
    seen_ = true;
    seenTime_ = time;
    seenSize_ = size;
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    try {
      if (!in) throw std::runtime_error("cannot be read");
      answers_ = Parse(text.str());
      loaded_ = true;
      error_.clear();
    } catch (const std::exception& e) {
      error_ = file_.string() + ": " + e.what();
      std::fprintf(stderr, "holdfasts-server: %s%s\n", error_.c_str(),
                   loaded_ ? "; still answering from the state read before" : "");
    }
  }
  Lookup result;
  if (!loaded_) {
    result.status = error_.empty() ? Status::NotPublished : Status::Unreadable;
    result.error = error_;
    return result;
  }
  auto it = answers_.find(Lower(platform));
  if (it == answers_.end()) {
    result.status = Status::UnknownPlatform;
    return result;
  }
  result.status = Status::Found;
  result.answer = it->second;
  return result;
}

}  // namespace holdfasts::server
