#include "tools/server/endpoint_answers.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace holdfasts::server {
EndpointAnswers::EndpointAnswers(std::filesystem::path stateFile) : file_(std::move(stateFile)) {}

std::map<std::string, PlatformAnswer> EndpointAnswers::Parse(const std::string& text) {
  return content_format::VersionEndpoint::ReadState(text);
}

EndpointAnswers::Lookup EndpointAnswers::Find(const std::string& platform, std::string_view installId) {
  std::lock_guard lock(mutex_);
  // One stat per request: a publish renames a new file into place, which changes both.
  struct stat st {};
  const bool exists = ::stat(file_.c_str(), &st) == 0;
  const std::int64_t time = exists ? st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec : 0;
  const std::uintmax_t size = exists ? static_cast<std::uintmax_t>(st.st_size) : 0;
  if (!exists) {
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
      releases_ = content_format::VersionEndpoint::ReadStaged(text.str());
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
  auto it = releases_.find(content_format::VersionEndpoint::PlatformKey(platform));
  if (it == releases_.end()) {
    result.status = Status::UnknownPlatform;
    return result;
  }
  result.status = Status::Found;
  result.answer = it->second.For(installId);
  return result;
}

}  // namespace holdfasts::server
