/*
 * Attaches a component-owned flash material to the image once, at Awake; without an image no
 * material is created and the fields go unused.
 */
#include "components/set_logo_flash.h"

#include "components/effect_image.h"

void SetLogoFlash::Awake() {
  image = EffectImage(*this, "SetLogoFlash");
  nuvo::Image* own = image.Get();
  if (own == nullptr) return;
  mat = std::make_unique<nuvo::Material>(shader.Get());
  mat->SetColor("_FlashColor", color);
  mat->SetFloat("_Angle", angle);
  mat->SetFloat("_Width", width);
  mat->SetFloat("_LoopTime", loopTime);
  mat->SetFloat("_Interval", interval);
  own->SetMaterial(mat.get());
}
