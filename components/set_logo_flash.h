#pragma once
// A periodic flash over a logo: at Awake the image gets its own material of the flash shader with the
// five properties taken from the fields, once (later changes to the fields are not sent). The
// animation is the shader's own, by the game time (uTime).

#include <memory>

#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/math/color.h"
#include "engine/ui/image.h"

class SetLogoFlash : public nuvo::Behaviour {
 public:
  nuvo::Color color{1, 1, 1, 1};
  nuvo::Ref<nuvo::Shader> shader;
  float angle = 45;
  float width = 0.2f;
  float loopTime = 1;
  float interval = 3;

  void Awake() override;

 private:
  nuvo::Ref<nuvo::Image> image;
  std::unique_ptr<nuvo::Material> mat;
};
