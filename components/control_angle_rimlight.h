#pragma once
// A rim light whose angle cycles: while enabled, its own material of the rim-light shader is on the
// image and the routine "SetAngle" sends "_angle" every frame, falling from nearly 1 to 0 over Rate
// seconds of game time, 0 on the frame that ends a cycle. NextTime (the game time at which the cycle
// ends) survives a disable, so the cycle goes on in game time.

#include <memory>

#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/math/color.h"
#include "engine/ui/image.h"

class ControlAngleRimlight : public nuvo::Behaviour {
 public:
  nuvo::Color color{1, 0.92f, 0.016f, 1};
  nuvo::Ref<nuvo::Shader> shader;

 private:
  std::unique_ptr<nuvo::Material> mat;

 public:
  float Rate = 5;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  nuvo::Routine SetAngle();

  float NextTime = 0;
  float angle = 0;
  nuvo::Ref<nuvo::Image> image;
};
