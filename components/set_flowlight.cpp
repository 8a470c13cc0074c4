/*
 * Drives a sweeping highlight by feeding a component-owned material from a per-frame routine.
 * Awake has to run first: it finds the image, creates the material and measures the sprite.
 * OnEnable then starts the routine, which attaches the material, and OnDisable detaches it and
 * stops the routine.
 */
#include "components/set_flowlight.h"

#include <algorithm>

#include "components/effect_image.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

void SetFlowlight::Awake() {
  graphic = GetGameObject()->GetComponent<nuvo::Graphic>();
  image = EffectImage(*this, "SetFlowlight");
  nuvo::Image* own = image.Get();
  if (own == nullptr) return;
  imageMat = std::make_unique<nuvo::Material>(shader.Get());
  const auto* sprite = dynamic_cast<const nuvo::Sprite*>(own->Sprite());
  const nuvo::Texture2D* texture = sprite != nullptr ? sprite->Texture() : nullptr;
  // Without a sized texture the rates stay 1 and the offsets 0, as if the sprite filled its
  // texture.
  if (texture != nullptr && texture->Width() > 0 && texture->Height() > 0) {
    const nuvo::Rect& r = sprite->GetRect();
    const auto w = static_cast<float>(texture->Width());
    const auto h = static_cast<float>(texture->Height());
    // A 100x50 sprite at (200, 100) in a 1000x500 texture gives rates 0.1 and 0.1, x offset 0.2
    // and y offset (500 - 100 - 50) / 500 = 0.7.
    widthRate = r.width / w;
    heightRate = r.height / h;
    xOffsetRate = r.x / w;
    // A sprite's rectangle is measured from the texture's top-left; the shader wants the sprite's
    // bottom edge as a fraction of the height from the texture's bottom.
    yOffsetRate = (h - r.y - r.height) / h;
  }
  own->SetMaterial(nullptr);
}

void SetFlowlight::OnEnable() { StartRoutine("SlowLight", SlowLight()); }

void SetFlowlight::OnDisable() {
  if (nuvo::Image* own = image.Get()) own->SetMaterial(nullptr);
  StopRoutine("SlowLight");
}

void SetFlowlight::OnWaitAnim(float /*time*/) {
  // The old sweep stops first, since two running at once would both add to moveTime.
  StopRoutine("SlowLight");
  StartRoutine("SlowLight", SlowLight());
}

void SetFlowlight::SetShader() {
  skewRadio = std::clamp(skewRadio, 0.0f, 1.0f);
  length = std::clamp(length, 0.0f, 0.5f);
  // The clamps above apply even while there is no material, as before Awake or when no image was
  // found.
  if (!imageMat) return;
  imageMat->SetColor("_FlowlightColor", color);
  imageMat->SetFloat("_Power", power);
  imageMat->SetFloat("_MoveSpeed", speed);
  imageMat->SetFloat("_LargeWidth", largeWidth);
  imageMat->SetFloat("_LittleWidth", littleWidth);
  imageMat->SetFloat("_SkewRadio", skewRadio);
  imageMat->SetFloat("_Lengthlitandlar", length);
  imageMat->SetFloat("_MoveTime", moveTime);
  imageMat->SetFloat("_WidthRate", widthRate);
  imageMat->SetFloat("_HeightRate", heightRate);
  imageMat->SetFloat("_XOffset", xOffsetRate);
  imageMat->SetFloat("_YOffset", yOffsetRate);
}

nuvo::Routine SetFlowlight::SlowLight() {
  if (nuvo::Image* own = image.Get()) {
    own->SetMaterial(imageMat.get());
    moveTime = 0;
  }
  for (;;) {
    moveTime += nuvo::Time::DeltaTime();
    SetShader();
    co_await nuvo::NextFrame{};
  }
}
