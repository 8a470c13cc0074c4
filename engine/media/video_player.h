#pragma once
// Plays a video clip by the frame clock and raises an event when playback reaches the clip's end.

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/media/video_clip.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

class VideoPlayer : public Behaviour {
 public:
  const std::optional<VideoClip>& Clip() const { return clip_; }
  // Replaces the clip; playback stops and goes back to the start.
  void SetClip(std::optional<VideoClip> clip);

  // Starts playback on the component's first frame (the scene shows the video as soon as it appears).
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  // A looping player goes back to the start at the end and keeps playing.
  bool IsLooping() const { return isLooping_; }
  void SetLooping(bool looping) { isLooping_ = looping; }

  // Plays from the current position, or from the start once the end was reached. Without a clip
  // nothing plays and a warning says so.
  void Play();
  void Pause();
  // Stops and goes back to the start.
  void Stop();
  bool IsPlaying() const { return isPlaying_; }
  // Position in seconds.
  double PlaybackTime() const { return time_; }
  double Length() const { return clip_ ? clip_->length : 0; }

  // Raised each time playback reaches the end of the clip, with the player that reached it.
  UIEvent<VideoPlayer*> loopPointReached;

  void Start() override;
  void Update() override;

 private:
  std::optional<VideoClip> clip_;
  bool playOnAwake_ = true;
  bool isLooping_ = false;
  bool isPlaying_ = false;
  double time_ = 0;
};

}  // namespace nuvo
