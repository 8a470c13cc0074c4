/*
 * Each Update adds the frame's delta time to the position, lets the decoder advance to it, uploads
 * a new picture if one came due, then checks for the end. The decoder only moves forward, so
 * returning to the start takes both a new time_ and a Rewind. A clip without a file has no decoder
 * and only runs the clock.
 */
#include "engine/media/video_player.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/ui/raw_image.h"

namespace nuvo {

VideoPlayer::VideoPlayer() : texture_(std::make_unique<Texture2D>(1, 1, "VideoPlayer picture")) {}
VideoPlayer::~VideoPlayer() = default;

std::string VideoPlayer::Where() const {
  const GameObject* go = GetGameObject();
  return "VideoPlayer on '" + (go != nullptr ? go->Path() : std::string("?")) + "'";
}

void VideoPlayer::SetClip(std::optional<VideoClip> clip) {
  clip_ = std::move(clip);
  decoder_.reset();
  isPlaying_ = false;
  time_ = 0;
  if (!clip_ || clip_->file.empty()) return;
  std::string error;
  decoder_ = VideoDecoder::Open(clip_->file, &error);
  if (!decoder_) {
    Log::Error(Where() + ": cannot open the clip \"" + clip_->file.string() + "\": " + error +
               "; playing it ends at once");
    clip_->length = 0;
    return;
  }
  clip_->length = decoder_->Duration();
  // Shows the first picture while still stopped, so the texture has the clip's size before Play.
  ShowPicture();
}

void VideoPlayer::Play() {
  if (!clip_) {
    Log::Warning(Where() + " has no clip to play; give it a clip first");
    return;
  }
  if (Broken()) {
    isPlaying_ = false;
    loopPointReached.Invoke(this);
    return;
  }
  // After a normal end time_ equals the length, so Play restarts; after Pause it is smaller and
  // playback resumes.
  if (time_ >= clip_->length) {
    time_ = 0;
    if (decoder_) decoder_->Rewind();
    ShowPicture();
  }
  isPlaying_ = true;
}

void VideoPlayer::Pause() { isPlaying_ = false; }

void VideoPlayer::Stop() {
  isPlaying_ = false;
  time_ = 0;
  if (decoder_ && decoder_->Rewind()) ShowPicture();
}

void VideoPlayer::Start() {
  if (GameObject* go = GetGameObject())
    if (auto* raw = go->GetComponent<RawImage>()) raw->SetTexture(texture_.get());
  if (playOnAwake_ && clip_) Play();
}

void VideoPlayer::ShowPicture() {
  if (!decoder_) return;
  std::string error;
  if (decoder_->AdvanceTo(time_, picture_, &error)) {
    if (texture_->Width() != picture_.width || texture_->Height() != picture_.height)
      texture_->Resize(picture_.width, picture_.height);
    texture_->SetPixelData(picture_.pixels);
    texture_->Apply();
  }
  if (decoder_->Failed())
    Log::Error(Where() + ": cannot play the clip \"" + clip_->file.string() + "\": " + error +
               "; it ends here");
}

void VideoPlayer::ReachEnd() {
  if (isLooping_ && !Broken()) {
    const double length = clip_->length;
    // Keeps the overshoot so loops don't drift: at 10.3 s of a 10 s clip, playback continues from
    // 0.3 s.
    time_ = length > 0 ? std::fmod(time_, length) : 0;
    if (decoder_ && decoder_->Rewind()) ShowPicture();
  } else {
    time_ = clip_->length;
    isPlaying_ = false;
  }
  // Raised last, once position and playing state are settled, so a handler may call Play to start
  // over.
  loopPointReached.Invoke(this);
}

void VideoPlayer::Update() {
  if (!isPlaying_ || !clip_) return;
  time_ += Time::DeltaTime();
  ShowPicture();
  if (Broken() || time_ >= clip_->length) ReachEnd();
}

}  // namespace nuvo
