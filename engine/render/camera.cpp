/*
 * Keeps a list of all live cameras, maintained by their constructor and destructor, and derives
 * the drawing order and the main camera from it.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"

namespace nuvo {
namespace {

// Every live camera, in creation order.
std::vector<Camera*>& Cameras() {
  // Built on first use, so even a camera created during static initialisation finds it ready.
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() { std::erase(Cameras(), this); }

void Camera::Render() { Renderer::RenderCamera(*this); }

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Cameras())
    if (c->IsActiveAndEnabled()) out.push_back(c);
  // Stability keeps creation order among equals: depths 1, 0, 0 give second, third, first.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth_ < b->depth_; });
  return out;
}

Camera* Camera::Main() {
  const std::vector<Camera*> all = AllCameras();
  return all.empty() ? nullptr : all.front();
}

}  // namespace nuvo
