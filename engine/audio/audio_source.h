#pragma once
// A sound player on a scene object: plays its clip (once or looping) at its volume and pitch, and
// fires one-shot clips over it. Its sound stops when it is disabled or destroyed. Without a sound
// output (no libraries, no device) it keeps its state but plays nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace nuvo {

struct DecodedAudio;

class AudioSource : public Behaviour {
 public:
  ~AudioSource() override;

  AudioClip* clip() const { return clip_.Get(); }
  void SetClip(AudioClip* clip);

  // Starts the clip from its beginning (a clip already playing starts again).
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays `clip` once over whatever plays, at volume × `volumeScale`; Stop ends these too.
  void PlayOneShot(AudioClip* clip, float volumeScale = 1);

  // True while the clip plays (paused counts as not playing).
  bool isPlaying() const;
  // Seconds into the clip (0 when stopped).
  float time() const;

  float volume() const { return volume_; }
  void SetVolume(float volume);  // 0 to 1
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);    // 0.1 to 4; takes effect at the next Play
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool playOnAwake = false;      // play the clip before the component's first frame

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void StopAll();
  Ref<AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  std::int64_t voice_ = -1;    // the clip's play while it plays or is paused
  bool paused_ = false;
  float playedPitch_ = 1;
  double clipSeconds_ = 0;
  std::shared_ptr<DecodedAudio> playing_;  // kept while the mixer reads it
  struct OneShot {
    std::int64_t voice;
    std::shared_ptr<DecodedAudio> samples;
  };
  std::vector<OneShot> oneShots_;
};

}  // namespace nuvo
