#pragma once
// The ears of the scene: the volume of every sound (0 to 1) and a pause of every sound at once.
// One is enough per game; the settings are global, so they hold with none at all.

#include "engine/core/behaviour.h"

namespace nuvo {

class AudioListener : public Behaviour {
 public:
  static float volume();
  static void SetVolume(float volume);
  static bool pause();
  static void SetPause(bool paused);
};

}  // namespace nuvo
