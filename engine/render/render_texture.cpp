/*
 * Keeps a target's size and the active target, and leaves the GPU work to Renderer, with a nonzero
 * framebuffer id as the mark of being created.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/render/renderer.h"

namespace nuvo {
namespace {

RenderTexture* active = nullptr;

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string name)
    : Object(std::move(name)), width_(std::max(width, 1)), height_(std::max(height, 1)), depthBits_(depthBits) {}

RenderTexture::~RenderTexture() {
  // Pixel reads follow this pointer, so it must not outlive the texture.
  if (active == this) active = nullptr;
  Release();
}

bool RenderTexture::Create() { return IsCreated() || Renderer::CreateTarget(*this); }

void RenderTexture::Release() {
  if (IsCreated()) Renderer::ReleaseTarget(*this);
}

RenderTexture* RenderTexture::Active() { return active; }

void RenderTexture::SetActive(RenderTexture* target) { active = target; }

}  // namespace nuvo
