#pragma once
// Plays a video clip by the frame clock: decodes its pictures into a texture, shown by the raw image
// on the same object, and raises an event when playback reaches the clip's end.

#include <memory>
#include <optional>

#include "engine/assets/texture2d.h"
#include "engine/core/behaviour.h"
#include "engine/media/video_clip.h"
#include "engine/media/video_decoder.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

class VideoPlayer : public Behaviour {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  const std::optional<VideoClip>& Clip() const { return clip_; }
  // Replaces the clip; playback stops and goes back to the start. A clip with a file is opened
  // here: a file that cannot be opened logs an error, and playing it ends at once.
  void SetClip(std::optional<VideoClip> clip);

  // Starts playback on the component's first frame (the scene shows the video as soon as it appears).
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  // A looping player goes back to the start at the end and keeps playing.
  bool IsLooping() const { return isLooping_; }
  void SetLooping(bool looping) { isLooping_ = looping; }

  // Plays from the current position, or from the start once the end was reached. Without a clip
  // nothing plays and a warning says so; with a clip that could not be opened or decoded the end
  // is reached at once.
  void Play();
  void Pause();
  // Stops and goes back to the start.
  void Stop();
  bool IsPlaying() const { return isPlaying_; }
  // Position in seconds.
  double PlaybackTime() const { return time_; }
  double Length() const { return clip_ ? clip_->length : 0; }

  // The picture due at the playback position (the clip's size; 1 × 1 for a clip without pictures).
  Texture2D* Texture() const { return texture_.get(); }

  // Raised each time playback reaches the end of the clip, with the player that reached it.
  UIEvent<VideoPlayer*> loopPointReached;

  void Start() override;
  void Update() override;

 private:
  std::string Where() const;
  void ShowPicture();
  void ReachEnd();
  bool Broken() const { return clip_ && !clip_->file.empty() && (!decoder_ || decoder_->Failed()); }

  std::optional<VideoClip> clip_;
  std::unique_ptr<VideoDecoder> decoder_;
  std::unique_ptr<Texture2D> texture_;
  Bitmap picture_;  // the last decoded picture, RGBA8 like the texture
  bool playOnAwake_ = true;
  bool isLooping_ = false;
  bool isPlaying_ = false;
  double time_ = 0;
};

}  // namespace nuvo
