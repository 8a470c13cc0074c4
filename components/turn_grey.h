#pragma once
// A grey-out switch: enabled, the image on its object draws with the grey material the screen gives
// it; disabled, with its default material again.

#include "engine/assets/material.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"

class TurnGrey : public nuvo::Behaviour {
 public:
  nuvo::Ref<nuvo::Material> grey;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  nuvo::Ref<nuvo::Image> image;
};
