#pragma once
// An off-screen render target: a colour buffer (RGBA8) with a depth buffer, of a fixed size.
// A camera draws into it when it is the camera's target; while it is the active render texture it is
// what `Texture2D::ReadPixels` reads. Its GPU buffers are made on first use and freed by `Release`
// or with the object.

#include <cstdint>

#include "engine/core/object.h"

namespace nuvo {

class RenderTexture : public Object {
 public:
  // Sizes below 1 count as 1; `depthBits` is 0 (no depth buffer), 16 or 24.
  RenderTexture(int width, int height, int depthBits = 24, std::string name = {});
  ~RenderTexture() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int DepthBits() const { return depthBits_; }

  // Makes the GPU buffers now (they are otherwise made when first drawn into); false when no
  // renderer runs or it cannot make them.
  bool Create();
  bool IsCreated() const { return framebuffer_ != 0; }
  // Frees the GPU buffers; the next use makes them again (with undefined contents).
  void Release();

  // The render target that pixel reads come from: null for the screen.
  static RenderTexture* Active();
  static void SetActive(RenderTexture* target);

  // The renderer's buffers (0 while not made).
  std::uint32_t Framebuffer() const { return framebuffer_; }

 private:
  friend class Renderer;
  int width_;
  int height_;
  int depthBits_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t colorBuffer_ = 0;
  std::uint32_t depthBuffer_ = 0;
};

}  // namespace nuvo
