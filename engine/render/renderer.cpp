#include "engine/render/renderer.h"

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"

namespace nuvo {

bool Renderer::Start(const RendererOptions&, std::string* error) {
  if (error != nullptr) *error = "the renderer is not available in this build yet";
  return false;
}
void Renderer::Stop() {}
bool Renderer::Running() { return false; }
bool Renderer::WaitReady() { return false; }
int Renderer::AddLayer(Layer) { return 0; }
void Renderer::RemoveLayer(int) {}
void Renderer::RenderCamera(Camera&) {}
bool Renderer::CreateTarget(RenderTexture&) { return false; }
void Renderer::ReleaseTarget(RenderTexture&) {}
void Renderer::DrawFrame() {}
bool Renderer::SaveScreenshot(const std::string&, std::string* error) {
  if (error != nullptr) *error = "nothing is rendering";
  return false;
}

}  // namespace nuvo
