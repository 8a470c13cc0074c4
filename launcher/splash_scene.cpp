#include "launcher/splash_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

void SplashScene::Awake() {
  nuvo::GameObject* rawImage = GetGameObject()->FindChild("RawImage");
  video = rawImage != nullptr ? rawImage->GetComponent<nuvo::VideoPlayer>() : nullptr;
  if (!video)
    nuvo::Log::Error("SplashScene on '" + GetGameObject()->Path() +
                     "': no video player on the direct child \"RawImage\"; the splash cannot reach \"Launch\"");
}

void SplashScene::OnEnable() {
  if (!video) return;
  // Each enable subscribes once more, and nothing unsubscribes. The handler holds a weak handle,
  // so a subscription outliving this component does nothing.
  nuvo::Ref<SplashScene> self(this);
  video->loopPointReached.AddListener([self](nuvo::VideoPlayer* player) {
    if (self) self->EndVideo(player);
  });
}

void SplashScene::EndVideo(nuvo::VideoPlayer* /*video*/) { nuvo::SceneManager::Get().LoadScene("Launch"); }
