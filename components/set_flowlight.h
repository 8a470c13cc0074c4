#pragma once
// A highlight that sweeps over an image's sprite: while enabled, its own material of the flow-light
// shader is on the image and the routine "SlowLight" sends the sweep's properties every frame
// (moveTime grows by each frame's duration from 0 at every enable and every OnWaitAnim). Disabled,
// the image draws plainly. The sprite's place in its texture (the rates) is measured once, at Awake.
//
// OnWaitAnim's time is not consulted: the sweep runs until the component is disabled.

#include <memory>

#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/math/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

class SetFlowlight : public nuvo::Behaviour {
 private:
  float widthRate = 1;
  float heightRate = 1;
  float xOffsetRate = 0;
  float yOffsetRate = 0;

 public:
  nuvo::Ref<nuvo::Shader> shader;
  nuvo::Color color{1, 0.92f, 0.016f, 1};
  float power = 0.55f;
  float speed = 1;
  float largeWidth = 0.003f;
  float littleWidth = 0.0003f;
  float length = 0.1f;
  float skewRadio = 0.2f;
  float moveTime = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Restarts the sweep.
  void OnWaitAnim(float time);
  // Keeps skewRadio within 0..1 and length within 0..0.5 (stored back), then sends the twelve properties.
  void SetShader();

 private:
  nuvo::Routine SlowLight();

  nuvo::Ref<nuvo::Graphic> graphic;
  nuvo::Ref<nuvo::Image> image;
  std::unique_ptr<nuvo::Material> imageMat;
};
