#pragma once
// The splash screen: waits for the splash video's end, then loads the scene "Launch".

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/media/video_player.h"

class SplashScene : public nuvo::Behaviour {
 public:
  void Awake() override;
  void OnEnable() override;

 private:
  void EndVideo(nuvo::VideoPlayer* video);

  // The video player of the direct child "RawImage".
  nuvo::Ref<nuvo::VideoPlayer> video;
};
