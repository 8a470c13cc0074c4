#pragma once
// Script registrations of the rendering types scripts hold, run by the render module
// (register_render.h). A type registered elsewhere first (a test's stand-in) is left as it is.

namespace nuvo {

// Camera: depth, rendering on demand, Camera.Main() and Camera.AllCameras().
void RegisterCameraLua();
// Screen: Screen.width and Screen.height, the running screen's size in pixels (read only).
void RegisterScreenLua();
// The world's renderers: RendererComponent (sortingOrder, material, texture, bounds), ParticleSystem,
// SkinnedMeshRenderer with BoneWeight.
void RegisterWorldRenderersLua();

}  // namespace nuvo
