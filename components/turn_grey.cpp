/*
 * Swaps the image's material; grey is read at enable, so a later assignment shows only after
 * enabling again.
 */
#include "components/turn_grey.h"

#include "components/effect_image.h"

void TurnGrey::Awake() { image = EffectImage(*this, "TurnGrey"); }

void TurnGrey::OnEnable() {
  if (nuvo::Image* own = image.Get()) own->SetMaterial(grey.Get());
}

void TurnGrey::OnDisable() {
  if (nuvo::Image* own = image.Get()) own->SetMaterial(nullptr);
}
