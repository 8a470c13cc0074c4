#include "tools/server/endpoint_answers.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace holdfasts::server {
namespace {

std::atomic<std::uint64_t> nextInstanceId{1};
// Generations count the readings of all instances, so a generation names one reading.
std::atomic<std::uint64_t> nextGeneration{1};

// The endpoint's answer text: the server always says "ok".
std::string AnswerText(PlatformAnswer answer) {
  answer.ok = true;
  return answer.ToJson();
}

}  // namespace

EndpointAnswers::EndpointAnswers(std::filesystem::path stateFile)
    : id_(nextInstanceId.fetch_add(1)), file_(std::move(stateFile)), watch_(file_) {}

std::map<std::string, PlatformAnswer> EndpointAnswers::Parse(const std::string& text) {
  return content_format::VersionEndpoint::ReadState(text);
}

EndpointAnswers::Kept& EndpointAnswers::Mine() {
  thread_local std::vector<Kept> kept;
  for (Kept& k : kept)
    if (k.owner == id_) return k;
  return kept.emplace_back(Kept{id_, 0, nullptr});
}

EndpointAnswers::Seen EndpointAnswers::StatNow() const {
  struct stat st {};
  Seen now;
  now.exists = ::stat(file_.c_str(), &st) == 0;
  if (now.exists) {
    now.time = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    now.size = static_cast<std::uintmax_t>(st.st_size);
  }
  return now;
}

const EndpointAnswers::State& EndpointAnswers::Current() {
  Kept& mine = Mine();
  if (watch_.Usable()) {
    // Nothing noted in the folder, no re-read under way and no newer reading: the kept state holds,
    // and no stat is needed.
    if (mine.state && !watch_.Pending() && !taking_.load() && mine.generation == generation_.load()) return *mine.state;
    // Takes the notes, then looks at the file: a change after this stat is noted again. Requests
    // meanwhile see `taking_` and wait here for the new reading.
    std::lock_guard lock(mutex_);
    taking_.store(true);
    watch_.Take();
    const Seen now = StatNow();
    mine.state = state_ && state_->seen == now ? state_ : ReloadLocked(now);
    taking_.store(false);
    mine.generation = mine.state->generation;
    return *mine.state;
  }
  // No watch: one stat per request, outside any lock, so that a publish takes effect with the next
  // request.
  const Seen now = StatNow();
  if (mine.state && mine.generation == generation_.load() && mine.state->seen == now) return *mine.state;
  {
    std::lock_guard lock(mutex_);
    // Another request may have read it meanwhile.
    mine.state = state_ && state_->seen == now ? state_ : ReloadLocked(now);
  }
  mine.generation = mine.state->generation;
  return *mine.state;
}

std::shared_ptr<const EndpointAnswers::State> EndpointAnswers::ReloadLocked(const Seen& now) {
  const std::shared_ptr<const State> state = state_;
  auto next = std::make_shared<State>();
  next->seen = now;
  if (state) {
    next->loaded = state->loaded;
    next->releases = state->releases;
    next->error = state->error;
  }
  if (!now.exists) {
    // Removed (or never written): answer from the last good state, if any.
    if (!next->loaded) next->error.clear();
  } else {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    try {
      if (!in) throw std::runtime_error("cannot be read");
      std::map<std::string, Release> releases;
      for (auto& [platform, staged] : content_format::VersionEndpoint::ReadStaged(text.str())) {
        Release& release = releases[platform];
        release.currentJson = AnswerText(staged.current);
        if (staged.previous) release.previousJson = AnswerText(*staged.previous);
        release.staged = std::move(staged);
      }
      next->releases = std::move(releases);
      next->loaded = true;
      next->error.clear();
    } catch (const std::exception& e) {
      next->error = file_.string() + ": " + e.what();
      std::fprintf(stderr, "holdfasts-server: %s%s\n", next->error.c_str(),
                   next->loaded ? "; still answering from the state read before" : "");
    }
  }
  next->generation = nextGeneration.fetch_add(1);
  state_ = next;
  generation_.store(next->generation, std::memory_order_release);
  return next;
}

EndpointAnswers::Lookup EndpointAnswers::Find(const std::string& platform, std::string_view installId) {
  const State& state = Current();
  Lookup result;
  if (!state.loaded) {
    result.status = state.error.empty() ? Status::NotPublished : Status::Unreadable;
    result.error = state.error;
    return result;
  }
  const auto it = state.releases.find(content_format::VersionEndpoint::PlatformKey(platform));
  if (it == state.releases.end()) {
    result.status = Status::UnknownPlatform;
    return result;
  }
  const Release& release = it->second;
  const PlatformAnswer& answer = release.staged.For(installId);
  result.status = Status::Found;
  result.answer = &answer;
  result.json = &answer == &release.staged.current ? &release.currentJson : &release.previousJson;
  result.reading = state.generation;
  return result;
}

}  // namespace holdfasts::server
