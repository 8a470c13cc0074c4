/*
 * Builds a ripple material at Awake, fills it from the fields and then puts it on the image; with
 * no image it stops before creating one.
 */
#include "components/set_water_shake.h"

#include "components/effect_image.h"

void SetWaterShake::Awake() {
  image = EffectImage(*this, "SetWaterShake");
  nuvo::Image* own = image.Get();
  if (own == nullptr) return;
  mat = std::make_unique<nuvo::Material>(shader.Get());
  mat->SetFloat("_Magnitude", magnitude);
  mat->SetFloat("_Frequency", frequency);
  mat->SetFloat("_InvWaveLength", inverseWaveLen);
  mat->SetFloat("_Speed", speed);
  own->SetMaterial(mat.get());
}
