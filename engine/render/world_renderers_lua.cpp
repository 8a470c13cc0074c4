// Script registrations of the world's renderers: the common base (sorting order, material,
// texture, bounds), particle systems and skinned meshes.

#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/texture2d.h"
#include "engine/lua/engine_types_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_lua.h"
#include "engine/render/renderer_component.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace nuvo {

// Each chain ties script names to C++ members: Field takes a data member, Property a getter with
// an optional setter, Method a member function or a lambda that gets the object first. The strings
// are what scripts use, so changing one breaks scripts, while a C++ member can be renamed freely
// if its pointer here follows.
void RegisterWorldRenderersLua() {
  // Assigning material or texture goes through SetMaterial or SetTexture, whereas sortingOrder is
  // written directly. bounds has no setter, so it is registered for reading only.
  LuaClass<RendererComponent>("RendererComponent")
      .Base<Behaviour>()
      .NoConstruction()
      .Field("sortingOrder", &RendererComponent::sortingOrder)
      .Property("material", &RendererComponent::material, &RendererComponent::SetMaterial)
      .Property("texture", &RendererComponent::texture, &RendererComponent::SetTexture)
      .Property("bounds", &RendererComponent::bounds);
  // Names RendererComponent as its base, so the shared properties aren't listed again. The lambda
  // fixes the script's Emit to one int and no result, whatever else the C++ function takes or
  // returns. isPlaying and particleCount have getters only; a script changes the playing state
  // through the methods.
  LuaClass<ParticleSystem>("ParticleSystem")
      .Base<RendererComponent>()
      .Field("rate", &ParticleSystem::rate)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("spreadAngle", &ParticleSystem::spreadAngle)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Clear", &ParticleSystem::Clear)
      .Method("Emit", [](ParticleSystem& p, int count) { p.Emit(count); })
      .Method("Simulate", &ParticleSystem::Simulate)
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Property("particleCount", &ParticleSystem::particleCount);
  // The indices and weights are array elements, which a pointer to member can't name, so each slot
  // gets its own getter and setter. Index and weight with the same number belong together: setting
  // boneIndex2 to 7 and weight2 to 0.5 writes boneIndex[2] and weight[2]. Values are stored as
  // given, one slot at a time, without touching the other slots.
  LuaClass<BoneWeight>("BoneWeight")
      .Property("boneIndex0", [](const BoneWeight& w) { return w.boneIndex[0]; }, [](BoneWeight& w, int i) { w.boneIndex[0] = i; })
      .Property("boneIndex1", [](const BoneWeight& w) { return w.boneIndex[1]; }, [](BoneWeight& w, int i) { w.boneIndex[1] = i; })
      .Property("boneIndex2", [](const BoneWeight& w) { return w.boneIndex[2]; }, [](BoneWeight& w, int i) { w.boneIndex[2] = i; })
      .Property("boneIndex3", [](const BoneWeight& w) { return w.boneIndex[3]; }, [](BoneWeight& w, int i) { w.boneIndex[3] = i; })
      .Property("weight0", [](const BoneWeight& w) { return w.weight[0]; }, [](BoneWeight& w, float v) { w.weight[0] = v; })
      .Property("weight1", [](const BoneWeight& w) { return w.weight[1]; }, [](BoneWeight& w, float v) { w.weight[1] = v; })
      .Property("weight2", [](const BoneWeight& w) { return w.weight[2]; }, [](BoneWeight& w, float v) { w.weight[2] = v; })
      .Property("weight3", [](const BoneWeight& w) { return w.weight[3]; }, [](BoneWeight& w, float v) { w.weight[3] = v; });
  // The mesh data are plain fields, so assigning them runs no setter of the class, unlike the
  // inherited material and texture.
  LuaClass<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .Base<RendererComponent>()
      .Field("vertices", &SkinnedMeshRenderer::vertices)
      .Field("uv", &SkinnedMeshRenderer::uv)
      .Field("triangles", &SkinnedMeshRenderer::triangles)
      .Field("boneWeights", &SkinnedMeshRenderer::boneWeights)
      .Field("bones", &SkinnedMeshRenderer::bones)
      .Field("bindposes", &SkinnedMeshRenderer::bindposes)
      .Field("color", &SkinnedMeshRenderer::color)
      .Method("BindToCurrentPose", &SkinnedMeshRenderer::BindToCurrentPose);
}

}  // namespace nuvo
