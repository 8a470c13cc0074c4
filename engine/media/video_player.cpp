#include "engine/media/video_player.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"

namespace nuvo {

void VideoPlayer::SetClip(std::optional<VideoClip> clip) {
  clip_ = std::move(clip);
  isPlaying_ = false;
  time_ = 0;
}

void VideoPlayer::Play() {
  if (!clip_) {
    const GameObject* go = GetGameObject();
    Log::Warning("VideoPlayer on '" + (go != nullptr ? go->Name() : std::string("?")) +
                 "' has no clip to play; give it a clip first");
    return;
  }
  if (time_ >= clip_->length) time_ = 0;
  isPlaying_ = true;
}

void VideoPlayer::Pause() { isPlaying_ = false; }

void VideoPlayer::Stop() {
  isPlaying_ = false;
  time_ = 0;
}

void VideoPlayer::Start() {
  if (playOnAwake_ && clip_) Play();
}

void VideoPlayer::Update() {
  if (!isPlaying_ || !clip_) return;
  time_ += Time::DeltaTime();
  const double length = clip_->length;
  if (time_ < length) return;
  if (isLooping_) {
    time_ = length > 0 ? std::fmod(time_, length) : 0;
  } else {
    time_ = length;
    isPlaying_ = false;
  }
  loopPointReached.Invoke(this);
}

}  // namespace nuvo
