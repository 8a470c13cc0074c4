/*
 * Awake makes the component's own material once, OnEnable starts the routine that puts it on the
 * image and updates it, and OnDisable undoes both. Without an image no material is made and the
 * routine sends nothing.
 */
#include "components/control_angle_rimlight.h"

#include "components/effect_image.h"
#include "engine/core/time.h"

void ControlAngleRimlight::Awake() {
  image = EffectImage(*this, "ControlAngleRimlight");
  if (image.Get() == nullptr) return;
  mat = std::make_unique<nuvo::Material>(shader.Get());
  mat->SetColor("_RimLightColor", color);
}

void ControlAngleRimlight::OnEnable() { StartRoutine("SetAngle", SetAngle()); }

void ControlAngleRimlight::OnDisable() {
  if (nuvo::Image* own = image.Get()) own->SetMaterial(nullptr);
  StopRoutine("SetAngle");
}

nuvo::Routine ControlAngleRimlight::SetAngle() {
  if (nuvo::Image* own = image.Get()) own->SetMaterial(mat.get());
  for (;;) {
    const auto now = static_cast<float>(nuvo::Time::TimeSinceStart());
    float position = 0;
    // With Rate 5 and NextTime 10, now = 6 gives (10 - 6) / 5 = 0.8; at 10 the position is 0 and
    // NextTime becomes 15.
    if (NextTime <= now)
      NextTime = now + Rate;
    else
      position = (NextTime - now) / Rate;
    angle = position;
    if (mat) mat->SetFloat("_angle", position);
    co_await nuvo::NextFrame{};
  }
}
