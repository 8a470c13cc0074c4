#pragma once
// A water ripple over an image: at Awake the image gets its own material of the ripple shader with
// the four properties taken from the fields, once. The ripple moves by the game time (uTime).

#include <memory>

#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"

class SetWaterShake : public nuvo::Behaviour {
 public:
  nuvo::Ref<nuvo::Shader> shader;
  float magnitude = 1;
  float frequency = 1;
  float inverseWaveLen = 10;
  float speed = 0.5f;

  void Awake() override;

 private:
  std::unique_ptr<nuvo::Material> mat;
  nuvo::Ref<nuvo::Image> image;
};
