/*
 * Builds a clip graph from the timeline in Play, then on each Update sets the clip weights for the
 * elapsed time and runs the track mixers. graph_ owns the instances, while mixers_ and the mixers'
 * ports only point to them, so Stop drops them together.
 */
#include "engine/timeline/timeline_player.h"

#include "engine/core/time.h"

namespace nuvo {

void TimelinePlayer::Start() {
  if (playOnStart && !playing_) Play();
}

void TimelinePlayer::Update() {
  if (playing_) Evaluate(Time());
}

void TimelinePlayer::Play() {
  // Comes before the null check, so Play without a timeline still ends whatever was playing.
  Stop();
  if (!timeline) return;
  for (const auto& track : timeline->tracks) {
    const int count = static_cast<int>(track->clips.size());
    ClipInstance& mixer = track->CreateMixer(graph_, GetGameObject(), count);
    for (int i = 0; i < count; ++i) {
      const std::shared_ptr<ClipAsset>& asset = track->clips[static_cast<std::size_t>(i)].asset;
      // A clip without an asset leaves its port empty but keeps its number, so port i still stands
      // for clip i.
      if (asset) mixer.Connect(i, &asset->CreateInstance(graph_, GetGameObject()));
    }
    mixers_.push_back(&mixer);
  }
  // Needs the nuvo:: prefix because the member Time() hides the class of that name.
  startTime_ = nuvo::Time::TimeSinceStart();
  playing_ = true;
  // Gives the mixers their first frame at once, without waiting for the next Update.
  Evaluate(0);
}

void TimelinePlayer::Stop() {
  playing_ = false;
  mixers_.clear();
  graph_.Clear();
}

double TimelinePlayer::Time() const { return playing_ ? nuvo::Time::TimeSinceStart() - startTime_ : 0; }

void TimelinePlayer::Evaluate(double time) {
  // A timeline edited while it plays is played as it was when Play built the graph, as far as it
  // still goes.
  if (!timeline) return;
  for (std::size_t t = 0; t < mixers_.size() && t < timeline->tracks.size(); ++t) {
    const TimelineTrack& track = *timeline->tracks[t];
    ClipInstance& mixer = *mixers_[t];
    for (int i = 0; i < mixer.InputCount(); ++i) {
      const auto clip = static_cast<std::size_t>(i);
      // A clip removed since Play has no entry any more and gets weight 0.
      mixer.SetInputWeight(i, clip < track.clips.size() && track.clips[clip].ActiveAt(time) ? 1.0f : 0.0f);
    }
    mixer.Behaviour().ProcessFrame(mixer, track.binding.Get());
  }
}

}  // namespace nuvo
