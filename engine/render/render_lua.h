#pragma once
// Script registrations of the rendering types scripts hold. Each call registers its class once per
// process (later calls, or a type registered elsewhere first, change nothing).

namespace nuvo {

// Camera: depth, rendering on demand, Camera.Main() and Camera.AllCameras().
void RegisterCameraLua();
// Screen: Screen.width and Screen.height, the running screen's size in pixels (read only).
void RegisterScreenLua();
// The world's renderers: RendererComponent (sortingOrder, material, texture, bounds), ParticleSystem,
// SkinnedMeshRenderer with BoneWeight.
void RegisterWorldRenderersLua();

}  // namespace nuvo
